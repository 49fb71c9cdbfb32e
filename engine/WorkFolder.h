// The engine's work folder "Orvanta1" and the attachments folder named after it.
#pragma once

#include <filesystem>

namespace velquin
{

// The work folder's path, created on every call inside the run's private folder (nothing cached, since
// the folder may have been removed meanwhile). Empty when it cannot be created; the writers' opens then
// fail and each message is passed over.
std::filesystem::path MakeTempWorkFolder();

// The attachments folder: the work folder's path followed directly by "Attachments" (a sibling of the
// work folder), created like it; empty on failure.
std::filesystem::path MakeAttachmentFolder();

} // namespace velquin
