// A collection walked with GetFirst/GetNext whose elements are property rows (the profile's accounts).
#pragma once

#include "mapi/MapiMessage.h"

#include <memory>
#include <vector>

namespace velquin
{

// One element of a CRdoCollection: its properties read by tag.
class CRdoElement
{
public:
    CRdoElement() = default;
    explicit CRdoElement(std::shared_ptr<const PropertyBag> props) : m_props(std::move(props)) {}

    bool IsEmpty() const { return !m_props; }
    // The integer property (0 on an empty element or when absent).
    int32_t GetLongProperty(uint32_t tag) const;

private:
    std::shared_ptr<const PropertyBag> m_props;
};

class CRdoCollection
{
public:
    CRdoCollection() = default;
    explicit CRdoCollection(std::vector<PropertyBag> elements);

    bool IsEmpty() const { return !m_state; }
    // The first element and, after it, each next one; an empty element at the end (and on an empty
    // collection).
    CRdoElement GetFirst();
    CRdoElement GetNext();
    int32_t GetCount() const;

private:
    struct State
    {
        std::vector<std::shared_ptr<const PropertyBag>> elements;
        size_t next = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace velquin
