// A store folder that is made only when the first item is written into it: a calendar, address book or
// task list whose source cannot be read then leaves no empty folder behind in the store.
#pragma once

#include "mapi/IMessageStore.h"

#include <functional>
#include <string>

namespace velquin
{

class FolderOnFirstItem : public IMessageFolder
{
public:
    // make returns the folder, or null with the reason in its argument.
    using Maker = std::function<IMessageFolder*(std::string& error)>;

    FolderOnFirstItem(std::string name, std::string containerClass, Maker make);

    std::string Name() const override { return m_strName; }
    std::string ContainerClass() const override { return m_strClass; }
    IMessageFolder* FindSubfolder(const std::string& name) override;
    IMessageFolder* AddSubfolder(const std::string& name, const std::string& containerClass) override;
    // Makes the folder first if need be; throws CRdoError (WriteFailed) with the reason when it cannot be
    // made, at every item, so that each one is counted as not saved.
    uint64_t SaveMessage(const MapiMessage& message, uint64_t replaceId) override;
    size_t ItemCount() const override { return m_pFolder ? m_pFolder->ItemCount() : 0; }

    bool Made() const { return m_pFolder != nullptr; }
    // The folder, made now if it was not; null when it cannot be, with Error() saying why. One attempt:
    // a folder that failed is not tried again for every item.
    IMessageFolder* Make();
    const std::string& Error() const { return m_strError; }

private:
    IMessageFolder& Folder();

    std::string m_strName;
    std::string m_strClass;
    Maker m_make;
    IMessageFolder* m_pFolder = nullptr;
    bool m_bTried = false;
    std::string m_strError;
};

} // namespace velquin
