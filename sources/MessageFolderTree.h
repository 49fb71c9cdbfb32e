// The parts that the sources whose messages are files of their own share: the name order of their
// folders and message files, and the level-by-level tree building over the collected folders.
#pragma once

#include "frame/ConversionState.h"
#include "frame/IFrameServices.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velquin
{

// Names that start with a number first, by its value (the clients number their messages, "10" after "9"),
// then the others by name, so that every listing is the same on every run.
bool MessageNameLess(const std::string& a, const std::string& b);

// The sub-folders of a folder in name order; links to folders are passed over, so a walk never loops.
std::vector<std::string> SubFolderNames(const std::string& path);

// The regular files of a folder, in message-name order, whose names pass keep; hidden files and links
// are left out. Stops early when stop is set.
std::vector<std::string> ListFolderFiles(const std::string& folder,
                                         const std::function<bool(const std::string&)>& keep,
                                         const std::atomic<bool>* stop);

// Inserts the folders of m_arrBasicInfo level by level, each under the folder of its parent path (or
// the scan root): name = last path part, text and path = the folder's path, "nothing to load" when
// countMessages gives 0. The first folder with messages becomes the initial folder; each folder gets a
// log-details entry and, when it holds messages, a log line.
void BuildMessageFolderTree(ConversionState& state, IFrameServices& frame,
                            const std::function<int64_t(const std::string&)>& countMessages);

} // namespace velquin
