/*
 * Keeps view types as entries that pair an owned layout with a number and key: fifteen built-in
 * ones made at construction and numbered by position, and server ones numbered from 100.
 * GetViewTypeLayout lends out stored layouts, while the Create and Copy methods allocate objects
 * the caller returns through the matching Release method.
 */
#include "agent/wrappers/ViewTypeManager.h"

#include <memory>

#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/LocalId.h"
#include "agent/wrappers/ViewFolderWrapper.h"

namespace {

// Numbers from here up index m_server after this base is subtracted; lower numbers index m_builtIn
// directly.
constexpr int kFirstServerNumber = 100;

// Every cell of rows [firstRow, lastRow] x cols [firstCol, lastCol], row by row.
void AddCells(CLayoutWrapper& layout, int firstRow, int lastRow, int firstCol, int lastCol)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col)
            layout.AddItem(0, row, col, 1, 1);
    }
}

} // namespace

CViewTypeManager::CViewTypeManager()
{
    BuildBuiltInViewTypes();
}

CViewTypeManager::~CViewTypeManager()
{
    // Entries copied out by the getters share these layout pointers, which are invalid once the
    // manager is gone.
    ReleaseEntries(m_builtIn);
    ReleaseEntries(m_server);
    ReleaseEntries(m_retired);
}

void CViewTypeManager::BuildBuiltInViewTypes()
{
    const auto add = [this](int number, const QString& name, const QString& key, auto fill) {
        // The layout is held by unique_ptr until it is pushed, so a throw while filling frees it.
        auto layout = std::make_unique<CLayoutWrapper>();
        layout->SetName(name);
        fill(*layout);
        // Only type 0, a single cell, is left unsorted.
        if (number != 0)
            layout->SortItems();
        // The entry takes ownership of the layout; ReleaseEntries deletes it.
        m_builtIn.push_back({layout.release(), number, key});
    };
    // GetViewTypeLayout needs each number to equal its position: these adds give 0 to 5, the loop
    // 6 to 12, and the last two 13 and 14.
    add(0, QStringLiteral("View 1x1"), QStringLiteral("View1x1"), [](CLayoutWrapper& l) { AddCells(l, 0, 0, 0, 0); });
    add(1, QStringLiteral("View 2x2"), QStringLiteral("View2x2"), [](CLayoutWrapper& l) { AddCells(l, 0, 1, 0, 1); });
    // A 2x2 item at the top left plus five cells along column 2 and row 2, six items on a 3x3
    // grid.
    add(2, QStringLiteral("View 1+5"), QStringLiteral("View1+5"), [](CLayoutWrapper& l) {
        l.AddItem(0, 0, 0, 2, 2);
        for (int i = 0; i < 2; ++i) {
            l.AddItem(0, i, 2, 1, 1);
            l.AddItem(0, 2, i, 1, 1);
        }
        l.AddItem(0, 2, 2, 1, 1);
    });
    add(3, QStringLiteral("View 3x3"), QStringLiteral("View3x3"), [](CLayoutWrapper& l) { AddCells(l, 0, 2, 0, 2); });
    // Two 2x2 items over rows 0 and 1, then eight cells in rows 2 and 3, ten items on a 4x4 grid.
    add(4, QStringLiteral("View 2+8"), QStringLiteral("View2+8"), [](CLayoutWrapper& l) {
        l.AddItem(0, 0, 0, 2, 2);
        l.AddItem(0, 0, 2, 2, 2);
        AddCells(l, 2, 3, 0, 3);
    });
    add(5, QStringLiteral("View 1+12"), QStringLiteral("View1+12"), [](CLayoutWrapper& l) {
        l.AddItem(0, 0, 0, 2, 2);
        AddCells(l, 0, 1, 2, 3);
        AddCells(l, 2, 3, 0, 3);
    });
    for (int n = 4; n <= 10; ++n) {
        add(n + 2, QStringLiteral("View %1x%2").arg(n).arg(n), QStringLiteral("View%1x%2").arg(n).arg(n),
            [n](CLayoutWrapper& l) { AddCells(l, 0, n - 1, 0, n - 1); });
    }
    add(13, QStringLiteral("View 3x4"), QStringLiteral("View3x4"), [](CLayoutWrapper& l) { AddCells(l, 0, 2, 0, 3); });
    add(14, QStringLiteral("View 6x8"), QStringLiteral("View6x8"), [](CLayoutWrapper& l) { AddCells(l, 0, 5, 0, 7); });
}

ILayoutWrapper* CViewTypeManager::GetViewTypeLayout(int number) const
{
    // For example, 103 reads m_server[3] and 7 reads m_builtIn[7]; the layout stays owned here.
    const std::vector<SViewTypeEntry>& list = number >= kFirstServerNumber ? m_server : m_builtIn;
    const int position = number >= kFirstServerNumber ? number - kFirstServerNumber : number;
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(position)].layout;
}

ILayoutWrapper* CViewTypeManager::DuplicateLayout(const ILayoutWrapper* layout)
{
    // Unlike CopyLayout, the copy gets a new local id; the caller frees it with ReleaseLayout.
    ILayoutWrapper* copy = CopyLayout(layout);
    if (copy)
        copy->SetId(xawrappers::NextLocalId());
    return copy;
}

ILayoutWrapper* CViewTypeManager::CreateLayoutForViewType(int number)
{
    return DuplicateLayout(GetViewTypeLayout(number));
}

ILayoutWrapper* CViewTypeManager::CopyLayout(const ILayoutWrapper* layout)
{
    // Null, or a layout of another class, gives null; the copy keeps the source's id.
    const auto* own = dynamic_cast<const CLayoutWrapper*>(layout);
    return own ? new CLayoutWrapper(*own) : nullptr;
}

void CViewTypeManager::ReleaseLayout(ILayoutWrapper* layout)
{
    // An object of another class casts to null and is not deleted.
    delete dynamic_cast<CLayoutWrapper*>(layout);
}

IViewCarouselInfo* CViewTypeManager::CreateViewCarousel()
{
    return new CViewCarouselInfo;
}

IViewCarouselInfo* CViewTypeManager::CopyViewCarousel(const IViewCarouselInfo* carousel)
{
    const auto* own = dynamic_cast<const CViewCarouselInfo*>(carousel);
    return own ? new CViewCarouselInfo(*own) : nullptr;
}

void CViewTypeManager::ReleaseViewCarousel(IViewCarouselInfo* carousel)
{
    delete dynamic_cast<CViewCarouselInfo*>(carousel);
}

IViewProfileWrapper* CViewTypeManager::CreateViewProfile()
{
    return new CViewProfileWrapper;
}

IViewProfileWrapper* CViewTypeManager::CopyViewProfile(const IViewProfileWrapper* profile)
{
    const auto* own = dynamic_cast<const CViewProfileWrapper*>(profile);
    return own ? new CViewProfileWrapper(*own) : nullptr;
}

void CViewTypeManager::ReleaseViewProfile(IViewProfileWrapper* profile)
{
    delete dynamic_cast<CViewProfileWrapper*>(profile);
}

IViewFolderWrapper* CViewTypeManager::CreateViewFolder()
{
    return new CViewFolderWrapper;
}

void CViewTypeManager::ReleaseViewFolder(IViewFolderWrapper* folder)
{
    delete dynamic_cast<CViewFolderWrapper*>(folder);
}

IViewProfileFolderWrapper* CViewTypeManager::CreateViewProfileFolder()
{
    return new CViewProfileFolderWrapper;
}

void CViewTypeManager::ReleaseViewProfileFolder(IViewProfileFolderWrapper* folder)
{
    delete dynamic_cast<CViewProfileFolderWrapper*>(folder);
}

int CViewTypeManager::SetServerViewLayouts(const std::vector<SViewTypeEntry>& entries)
{
    // The old retired list is freed before the move so its pointers are not dropped unfreed;
    // layouts set by one call last through the next call and are freed at the one after.
    ReleaseEntries(m_retired);
    m_retired = std::move(m_server);
    m_server = entries;
    // Incoming numbers are overwritten, so three entries become 100, 101 and 102.
    for (size_t i = 0; i < m_server.size(); ++i)
        m_server[i].number = kFirstServerNumber + static_cast<int>(i);
    return static_cast<int>(m_server.size());
}

// Built-in types stay; server layouts lent out before this call are freed.
void CViewTypeManager::Clear()
{
    ReleaseEntries(m_server);
    ReleaseEntries(m_retired);
}

void CViewTypeManager::ReleaseEntries(std::vector<SViewTypeEntry>& entries)
{
    for (SViewTypeEntry& entry : entries)
        ReleaseLayout(entry.layout);
    // Emptying the list keeps a later call from deleting the same pointers again.
    entries.clear();
}
