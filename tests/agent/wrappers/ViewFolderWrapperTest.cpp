// View folders, carousels and view profiles: the nested folder text against
// ElementTree, read-back of whole trees, and copies that own their subtrees.
#include <gtest/gtest.h>

#include "XmlOracle.h"
#include "agent/wrappers/LocalId.h"
#include "agent/wrappers/ViewFolderWrapper.h"

namespace {

// Builds a named layout with `cells` items added by AddItem(1, 0, i, 1, 1), where only the fourth
// argument changes with i. With cells 0 the view has no items, as for "Gate". The raw pointer is
// handed to AddView, which takes it into the folder.
CLayoutWrapper* View(const QString& name, int cells)
{
    auto* view = new CLayoutWrapper;
    view->SetName(name);
    for (int i = 0; i < cells; ++i)
        view->AddItem(1, 0, i, 1, 1);
    return view;
}

// Duration 25 differs from the default of 10 checked below, so a matching read-back shows the
// duration was really written. The ids keep the order they are given in.
CViewCarouselInfo* Carousel(const QString& name, std::vector<uint64_t> ids)
{
    auto* carousel = new CViewCarouselInfo;
    carousel->SetName(name);
    carousel->SetDuration(25);
    carousel->SetViewIds(ids);
    return carousel;
}

// The folder of the examples: one sub-folder (itself holding a view), two
// views and a carousel, with texts that need escaping.
std::unique_ptr<CViewFolderWrapper> SampleFolder()
{
    auto folder = std::make_unique<CViewFolderWrapper>();
    folder->SetName(QStringLiteral("Public <Views> & more"));
    folder->SetIndex(2);
    folder->SetExpanded(true);
    auto* sub = new CViewFolderWrapper;
    sub->SetName(QStringLiteral("Étage 1"));
    sub->AddView(View(QStringLiteral("Sub <view>"), 1));
    folder->AddSubFolder(sub);
    folder->AddView(View(QStringLiteral("A & B"), 2));
    folder->AddView(View(QStringLiteral("Gate"), 0));
    // The largest uint64_t value is among the ids, so a round trip has to keep all 64 bits, not a
    // signed or narrower value.
    folder->AddCarousel(Carousel(QStringLiteral("Tour \"night\""), {5, 18446744073709551615ull, 7}));
    return folder;
}

// Compares two trees recursively: index, name, flag, counts, then each child in order. The
// ASSERT_EQ on counts returns from this void helper on a mismatch, so the loops never index past
// the shorter tree. The cast is possible because `a` is always a tree built from
// CViewFolderWrapper objects.
void ExpectSameTree(const CViewFolderWrapper& a, const IViewFolderWrapper& b)
{
    EXPECT_EQ(a.GetIndex(), b.GetIndex());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.IsExpanded(), b.IsExpanded());
    ASSERT_EQ(a.GetSubFolderCount(), b.GetSubFolderCount());
    ASSERT_EQ(a.GetViewCount(), b.GetViewCount());
    ASSERT_EQ(a.GetCarouselCount(), b.GetCarouselCount());
    for (unsigned i = 0; i < static_cast<unsigned>(a.GetSubFolderCount()); ++i)
        ExpectSameTree(*static_cast<const CViewFolderWrapper*>(a.GetSubFolder(i)), *b.GetSubFolder(i));
    for (unsigned i = 0; i < static_cast<unsigned>(a.GetViewCount()); ++i) {
        // Views are matched by layout content and by id, so a read that renumbered views would
        // fail here.
        EXPECT_TRUE(a.GetView(i)->IsSameLayout(b.GetView(i)));
        EXPECT_EQ(a.GetView(i)->GetId(), b.GetView(i)->GetId());
    }
    for (unsigned i = 0; i < static_cast<unsigned>(a.GetCarouselCount()); ++i) {
        const IViewCarouselInfo* x = a.GetCarousel(i);
        const IViewCarouselInfo* y = b.GetCarousel(i);
        EXPECT_EQ(x->GetId(), y->GetId());
        EXPECT_EQ(x->GetName(), y->GetName());
        EXPECT_EQ(x->GetDuration(), y->GetDuration());
        std::vector<uint64_t> xIds;
        std::vector<uint64_t> yIds;
        x->GetViewIds(&xIds);
        y->GetViewIds(&yIds);
        EXPECT_EQ(xIds, yIds);
    }
}

TEST(ViewFolderWrapper, NestedTextIsOneDocumentEscapedOnce)
{
    const auto folder = SampleFolder();
    std::string text;
    folder->WriteXml(text);
    // PythonDump yields one "depth\ttag\ttext" line per element in document order, so elements 5
    // and 6 show the sub-folder as an item holding its own data element at depth 3.
    const std::vector<std::string> elements = xatest::PythonDump(text);
    ASSERT_GE(elements.size(), 8u);
    EXPECT_EQ(elements[0], "0\tdata\t");
    EXPECT_EQ(elements[1], "1\tindex\t2");
    EXPECT_EQ(elements[2], "1\tname\tPublic <Views> & more");
    EXPECT_EQ(elements[3], "1\texpanded\ttrue");
    EXPECT_EQ(elements[4], "1\tviewFolders\t");
    EXPECT_EQ(elements[5], "2\titem\t");
    EXPECT_EQ(elements[6], "3\tdata\t");
    // The children are elements, not character data, and their texts are
    // escaped exactly once.
    EXPECT_EQ(xatest::LeafText(elements, "name", 1), "Étage 1");
    EXPECT_EQ(xatest::LeafText(elements, "name", 2), "Sub <view>");
    EXPECT_EQ(xatest::LeafText(elements, "name", 3), "A & B");
    EXPECT_EQ(xatest::LeafText(elements, "name", 5), "Tour \"night\"");
    // "&amp;amp;" would appear if a child's already escaped text were escaped again; "&lt;data"
    // would appear if a nested document were written as text.
    EXPECT_EQ(text.find("&amp;amp;"), std::string::npos);
    EXPECT_EQ(text.find("&lt;data"), std::string::npos);
    std::vector<std::string> topLevel;
    for (const std::string& line : elements) {
        // rfind with position 0 is a prefix test, keeping only the root's direct children. The
        // root must have exactly these six, in this order.
        if (line.rfind("1\t", 0) == 0)
            topLevel.push_back(line);
    }
    EXPECT_EQ(topLevel, (std::vector<std::string>{"1\tindex\t2", "1\tname\tPublic <Views> & more", "1\texpanded\ttrue",
                                                  "1\tviewFolders\t", "1\tviews\t", "1\tviewCarousels\t"}));
}

TEST(ViewFolderWrapper, ReadsBackTheSameTreeWithItsIds)
{
    const auto folder = SampleFolder();
    std::string text;
    folder->WriteXml(text);
    CViewFolderWrapper read;
    // ReadXml on a default-constructed folder must rebuild the written tree, ids of views and
    // carousels included.
    ASSERT_TRUE(read.ReadXml(text));
    ExpectSameTree(*folder, read);

    // ElementTree's own rendering of the same tree reads the same.
    std::vector<std::string> lines = xatest::PythonDump(text);
    CViewFolderWrapper fromPython;
    // PythonBuild serializes the dumped lines again with ElementTree, so the reader must also
    // accept another writer's formatting of the same tree.
    ASSERT_TRUE(fromPython.ReadXml(xatest::PythonBuild(lines)));
    ExpectSameTree(*folder, fromPython);
}

TEST(ViewFolderWrapper, EmptyBrokenAndAppendingReads)
{
    CViewFolderWrapper folder;
    // Empty text counts as a successful read of nothing.
    EXPECT_TRUE(folder.ReadXml(""));
    // The truncated text fails, yet the view read before the break stays. The next read adds to
    // it, giving two views, so ReadXml appends rather than replaces.
    EXPECT_FALSE(folder.ReadXml("<data><views><item><data><name>x</name>"));
    EXPECT_EQ(folder.GetViewCount(), 1);
    ASSERT_TRUE(folder.ReadXml("<data><views><item><data/></item></views></data>"));
    EXPECT_EQ(folder.GetViewCount(), 2);
    // unsigned(-1) and 2 are both past the two views; out-of-range getters return nullptr instead
    // of failing.
    EXPECT_EQ(folder.GetView(static_cast<unsigned>(-1)), nullptr);
    EXPECT_EQ(folder.GetView(2), nullptr);
    EXPECT_EQ(folder.GetSubFolder(0), nullptr);
    EXPECT_EQ(folder.GetCarousel(0), nullptr);
}

TEST(ViewCarouselInfo, DefaultsViewIdsAndText)
{
    // Ids come from a shared counter: a carousel created right after NextLocalId() gets the next
    // value. A fresh carousel's duration is 10.
    const uint64_t previous = xawrappers::NextLocalId();
    CViewCarouselInfo fresh;
    EXPECT_EQ(fresh.GetDuration(), 10);
    EXPECT_EQ(fresh.GetId(), previous + 1);

    // Lines without a tab-separated text, as "0\tdata", build elements with no text.
    const std::string text = xatest::PythonBuild({"0\tdata", "1\tindex\t3", "1\tname\tRunde ü", "1\tduration\t15",
                                                  "1\tid\t900", "1\tviewIds", "2\tid\t30", "2\tid\t10", "2\tid\t20"});
    CViewCarouselInfo carousel;
    // The id added before the read stays first, and the read ids follow in file order, unsorted:
    // {1, 30, 10, 20}.
    carousel.AddViewId(1);
    ASSERT_TRUE(carousel.ReadXml(text));
    EXPECT_EQ(carousel.GetIndex(), 3);
    EXPECT_EQ(carousel.GetName(), QStringLiteral("Runde ü"));
    EXPECT_EQ(carousel.GetDuration(), 15);
    EXPECT_EQ(carousel.GetId(), 900u);
    std::vector<uint64_t> ids;
    carousel.GetViewIds(&ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 30, 10, 20}));
    EXPECT_TRUE(carousel.ReadXml(""));

    std::string written;
    carousel.WriteXml(written);
    const std::vector<std::string> elements = xatest::PythonDump(written);
    // Five id elements: the carousel's own id and its four view ids. With skip 4, the fifth one is
    // "20", so view ids are written in stored order.
    EXPECT_EQ(xatest::CountTag(elements, "id"), 5);
    EXPECT_EQ(xatest::LeafText(elements, "id", 4), "20");
}

TEST(ViewProfiles, CopiesAndAssignKeepIdsAndOwnTheirTrees)
{
    CViewProfileWrapper profile;
    profile.SetName(QStringLiteral("Wall"));
    profile.SetIndex(4);
    profile.SetMatrixItems({{1, 0, 100}, {1, 1, 101}});
    CViewProfileWrapper assigned;
    // Assign copies the id as well as the name, index and matrix items.
    assigned.Assign(&profile);
    EXPECT_EQ(assigned.GetId(), profile.GetId());
    EXPECT_EQ(assigned.GetName(), QStringLiteral("Wall"));
    EXPECT_EQ(assigned.GetIndex(), 4);
    std::vector<SMatrixItem> items;
    assigned.GetMatrixItems(&items);
    EXPECT_EQ(items, (std::vector<SMatrixItem>{{1, 0, 100}, {1, 1, 101}}));

    auto folder = std::make_unique<CViewProfileFolderWrapper>();
    folder->SetName(QStringLiteral("Profiles"));
    auto* sub = new CViewProfileFolderWrapper;
    sub->AddProfile(new CViewProfileWrapper(profile));
    folder->AddSubFolder(sub);
    folder->AddProfile(new CViewProfileWrapper(profile));
    const CViewProfileFolderWrapper copy(*folder);
    // Destroying the original tree must leave the copy readable, so the copy constructor copies
    // the sub-folders and profiles rather than sharing them.
    folder.reset(); // the copy owns a tree of its own
    ASSERT_EQ(copy.GetProfileCount(), 1);
    ASSERT_EQ(copy.GetSubFolderCount(), 1);
    EXPECT_EQ(copy.GetProfile(0)->GetId(), profile.GetId());
    EXPECT_EQ(copy.GetSubFolder(0)->GetProfile(0)->GetName(), QStringLiteral("Wall"));
    EXPECT_EQ(copy.GetName(), QStringLiteral("Profiles"));

    const auto views = SampleFolder();
    const CViewFolderWrapper viewCopy(*views);
    ExpectSameTree(*views, viewCopy);
    // Different view pointers with an equal tree show the view folder copy duplicates its views
    // too.
    EXPECT_NE(viewCopy.GetView(0), views->GetView(0));
}

// Objects of another implementation are kept as empty entries.
class ForeignProfile : public IViewProfileWrapper {
public:
    void Assign(const IViewProfileWrapper*) override {}
    void SetIndex(int) override {}
    void SetName(const QString&) override {}
    void SetId(uint64_t) override {}
    void SetMatrixItems(const std::vector<SMatrixItem>&) override {}
    int GetIndex() const override { return 0; }
    QString GetName() const override { return {}; }
    uint64_t GetId() const override { return 0; }
    void GetMatrixItems(std::vector<SMatrixItem>*) const override {}
};

TEST(ViewProfiles, ForeignObjectsBecomeEmptyEntries)
{
    ForeignProfile foreign;
    CViewProfileFolderWrapper folder;
    // A profile of a foreign implementation still counts as an entry, but GetProfile returns
    // nullptr for it.
    folder.AddProfile(&foreign);
    EXPECT_EQ(folder.GetProfileCount(), 1);
    EXPECT_EQ(folder.GetProfile(0), nullptr);
}

} // namespace
