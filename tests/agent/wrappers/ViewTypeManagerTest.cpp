// The view type manager: the fifteen built-in geometries, server-defined
// types and their retirement, and the factory operations.
#include <gtest/gtest.h>

#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"

namespace {

// Collects each item's position in item order.
std::vector<SLayoutItemPosition> Cells(const ILayoutWrapper& layout)
{
    std::vector<SLayoutItemPosition> cells;
    for (int i = 0; i < layout.GetItemCount(); ++i) {
        SLayoutItemPosition position;
        layout.GetItemPosition(i, &position);
        cells.push_back(position);
    }
    return cells;
}

TEST(ViewTypeManager, BuiltInViewTypes)
{
    CViewTypeManager manager;
    // The vector is indexed by type number: types[n] must carry number n, so the table can look
    // entries up directly.
    const std::vector<SViewTypeEntry> types = manager.GetBuiltInViewTypes();
    ASSERT_EQ(types.size(), 15u);
    struct Case {
        int number;
        const char* name;
        const char* key;
        int cells;
    };
    const std::vector<Case> cases{
        {0, "View 1x1", "View1x1", 1},     {1, "View 2x2", "View2x2", 4},     {2, "View 1+5", "View1+5", 6},
        {3, "View 3x3", "View3x3", 9},     {4, "View 2+8", "View2+8", 10},    {5, "View 1+12", "View1+12", 13},
        {6, "View 4x4", "View4x4", 16},    {11, "View 9x9", "View9x9", 81},   {12, "View 10x10", "View10x10", 100},
        {13, "View 3x4", "View3x4", 12},   {14, "View 6x8", "View6x8", 48},
    };
    for (const Case& c : cases) {
        const SViewTypeEntry& entry = types[static_cast<size_t>(c.number)];
        EXPECT_EQ(entry.number, c.number);
        EXPECT_EQ(entry.layout->GetName(), QString::fromLatin1(c.name));
        EXPECT_EQ(entry.key, QString::fromLatin1(c.key));
        // Every cell of a built-in type is placed, so the item count and the placed count agree.
        EXPECT_EQ(entry.layout->GetItemCount(), c.cells) << c.name;
        EXPECT_EQ(entry.layout->GetPlacedItemCount(), c.cells) << c.name;
        EXPECT_EQ(entry.layout->GetItemType(0), 0) << c.name;
        // The manager returns the entry's own layout pointer, not a copy.
        EXPECT_EQ(manager.GetViewTypeLayout(c.number), entry.layout);
    }
    // For "View 1+5", the first cell spans 2 in both of its last fields; five single cells follow.
    EXPECT_EQ(Cells(*types[2].layout), (std::vector<SLayoutItemPosition>{
                                           {0, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1},
                                           {2, 2, 1, 1}}));
    // Cells run with the second field fastest. Eight cells share each first value, so index 8 is
    // {1, 0} and the last is {5, 7}.
    const std::vector<SLayoutItemPosition> sixByEight = Cells(*types[14].layout);
    EXPECT_EQ(sixByEight.back(), (SLayoutItemPosition{5, 7, 1, 1}));
    EXPECT_EQ(sixByEight[8], (SLayoutItemPosition{1, 0, 1, 1}));
    // In "View 2+8", the second cell is a second 2x2 cell at {0, 2}.
    EXPECT_EQ(Cells(*types[4].layout)[1], (SLayoutItemPosition{0, 2, 2, 2}));
    // -1 and 15 are outside the built-in range; 99 and 100 find nothing while no server types are
    // set.
    for (const int number : {-1, 15, 99, 100})
        EXPECT_EQ(manager.GetViewTypeLayout(number), nullptr) << number;
}

// A layout that notes when it is deleted.
class TrackedLayout : public CLayoutWrapper {
public:
    // Holds a reference to the test's flag, so the flag must outlive the layout; both flags are
    // locals of the test.
    explicit TrackedLayout(bool& deleted)
        : m_deleted(deleted)
    {
    }
    ~TrackedLayout() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// Each call numbers the server layouts from 100 in list order and returns how many it took.
TEST(ViewTypeManager, ServerTypesAreNumberedFrom100AndRetiredOneUpdateLater)
{
    CViewTypeManager manager;
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new TrackedLayout(firstDeleted);
    first->SetName(QStringLiteral("first"));
    // The other two fields of an entry are not examined here.
    EXPECT_EQ(manager.SetServerViewLayouts({{first, 7, QStringLiteral("a")}}), 1);
    EXPECT_EQ(manager.GetViewTypeLayout(100), first);
    EXPECT_EQ(manager.GetServerViewTypes().front().number, 100);

    auto* second = new TrackedLayout(secondDeleted);
    auto* third = new CLayoutWrapper;
    EXPECT_EQ(manager.SetServerViewLayouts({{second, 0, QStringLiteral("b")}, {third, 0, QStringLiteral("c")}}), 2);
    // Handed out before the update, still alive through it.
    EXPECT_FALSE(firstDeleted);
    EXPECT_EQ(first->GetName(), QStringLiteral("first"));
    EXPECT_EQ(manager.GetViewTypeLayout(101), third);
    const std::vector<SViewTypeEntry> server = manager.GetServerViewTypes();
    EXPECT_EQ(server[0].number, 100);
    EXPECT_EQ(server[1].number, 101);
    EXPECT_EQ(manager.SetServerViewLayouts({}), 0);
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(manager.GetViewTypeLayout(100), nullptr);
    // Clear deletes the still-held server layouts but keeps the 15 built-ins.
    manager.Clear();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(manager.GetBuiltInViewTypes().size(), 15u);
}

TEST(ViewTypeManager, CreatedLayoutsGetNewIdsCopiesKeepTheirs)
{
    CViewTypeManager manager;
    ILayoutWrapper* a = manager.CreateLayoutForViewType(3);
    ILayoutWrapper* b = manager.CreateLayoutForViewType(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each created layout gets a new id, distinct from the built-in template it was made from.
    EXPECT_NE(a->GetId(), b->GetId());
    EXPECT_NE(a->GetId(), manager.GetViewTypeLayout(3)->GetId());
    EXPECT_EQ(a->GetItemCount(), 9);
    // CopyLayout keeps the id; DuplicateLayout gives a new id but the same layout.
    ILayoutWrapper* copy = manager.CopyLayout(a);
    EXPECT_EQ(copy->GetId(), a->GetId());
    ILayoutWrapper* duplicate = manager.DuplicateLayout(a);
    EXPECT_NE(duplicate->GetId(), a->GetId());
    EXPECT_TRUE(duplicate->IsSameLayout(a));
    EXPECT_EQ(manager.CreateLayoutForViewType(15), nullptr);
    for (ILayoutWrapper* layout : {a, b, copy, duplicate})
        manager.ReleaseLayout(layout);

    IViewCarouselInfo* carousel = manager.CreateViewCarousel();
    EXPECT_EQ(carousel->GetDuration(), 10);
    carousel->AddViewId(4);
    IViewCarouselInfo* carouselCopy = manager.CopyViewCarousel(carousel);
    EXPECT_EQ(carouselCopy->GetId(), carousel->GetId());
    // The copy's ids survive the original's release, so CopyViewCarousel copies the id list.
    manager.ReleaseViewCarousel(carousel);
    std::vector<uint64_t> ids;
    carouselCopy->GetViewIds(&ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{4});
    manager.ReleaseViewCarousel(carouselCopy);

    IViewProfileWrapper* profile = manager.CreateViewProfile();
    IViewProfileWrapper* profileCopy = manager.CopyViewProfile(profile);
    EXPECT_EQ(profileCopy->GetId(), profile->GetId());
    manager.ReleaseViewProfile(profile);
    manager.ReleaseViewProfile(profileCopy);

    IViewFolderWrapper* folder = manager.CreateViewFolder();
    folder->AddView(manager.CreateLayoutForViewType(0));
    folder->AddSubFolder(manager.CreateViewFolder());
    // Only the folder is released, not the view and sub-folder added to it.
    manager.ReleaseViewFolder(folder);
    IViewProfileFolderWrapper* profiles = manager.CreateViewProfileFolder();
    profiles->AddProfile(manager.CreateViewProfile());
    manager.ReleaseViewProfileFolder(profiles);
}

} // namespace
