#pragma once
// What view folders and view profile folders share: index, name, expanded
// flag and owned sub-folders, and the owned lists of their children. The add
// operations keep only objects of the library's own classes; anything else
// becomes an empty entry that counts but reads as null.
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "agent/wrappers/XmlForm.h"

namespace xawrappers {

template <class Concrete>
class OwnedList {
public:
    OwnedList() = default;
    OwnedList(const OwnedList& other)
    {
        m_items.reserve(other.m_items.size());
        for (const auto& item : other.m_items)
            m_items.emplace_back(item ? new Concrete(*item) : nullptr);
    }
    OwnedList& operator=(const OwnedList&) = delete;

    template <class Interface>
    void Add(Interface* object)
    {
        m_items.emplace_back(dynamic_cast<Concrete*>(object));
    }
    void Append(std::unique_ptr<Concrete> object) { m_items.push_back(std::move(object)); }
    Concrete* At(unsigned index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<Concrete>> m_items;
};

template <class Self, class Interface>
class CFolderBase : public Interface {
public:
    int GetIndex() const override { return m_index; }
    QString GetName() const override { return FromUtf8(m_name); }
    bool IsExpanded() const override { return m_expanded; }
    int GetSubFolderCount() const override { return m_subFolders.Count(); }
    Interface* GetSubFolder(unsigned index) const override { return m_subFolders.At(index); }
    void SetIndex(int index) override { m_index = index; }
    void SetName(const QString& name) override { m_name = ToUtf8(name); }
    void SetExpanded(bool expanded) override { m_expanded = expanded; }
    void AddSubFolder(Interface* folder) override { m_subFolders.Add(folder); }

protected:
    int32_t m_index = 0;
    std::string m_name; // UTF-8
    bool m_expanded = false;
    OwnedList<Self> m_subFolders;
};

} // namespace xawrappers
