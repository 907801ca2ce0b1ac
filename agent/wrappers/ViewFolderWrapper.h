#pragma once
// View folders (sub-folders, views, carousels) and view profile folders
// (sub-folders, profiles). Folders own their subtrees; copies are deep and
// keep every id.
#include <QXmlStreamReader>

#include <string>

#include "agent/api/IViewWrappers.h"
#include "agent/wrappers/FolderTree.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewProfileWrapper.h"

class CViewFolderWrapper : public xawrappers::CFolderBase<CViewFolderWrapper, IViewFolderWrapper> {
public:
    int GetViewCount() const override { return m_views.Count(); }
    int GetCarouselCount() const override { return m_carousels.Count(); }
    ILayoutWrapper* GetView(unsigned index) const override { return m_views.At(index); }
    IViewCarouselInfo* GetCarousel(unsigned index) const override { return m_carousels.At(index); }
    void AddView(ILayoutWrapper* view) override { m_views.Add(view); }
    void AddCarousel(IViewCarouselInfo* carousel) override { m_carousels.Add(carousel); }

    // The folder's text embeds each child's finished text in an `item`
    // element, so the whole tree is one nested document.
    void WriteXml(std::string& out) const;
    // Appends the children of the text; false when it is not well-formed or
    // exceeds the reader's limits.
    bool ReadXml(const std::string& text);
    // Until the end tag `endName` (the end of input when empty).
    void ReadFolderElement(QXmlStreamReader& reader, QStringView endName);

private:
    xawrappers::OwnedList<CLayoutWrapper> m_views;
    xawrappers::OwnedList<CViewCarouselInfo> m_carousels;
};

class CViewProfileFolderWrapper
    : public xawrappers::CFolderBase<CViewProfileFolderWrapper, IViewProfileFolderWrapper> {
public:
    int GetProfileCount() const override { return m_profiles.Count(); }
    IViewProfileWrapper* GetProfile(unsigned index) const override { return m_profiles.At(index); }
    void AddProfile(IViewProfileWrapper* profile) override { m_profiles.Add(profile); }

private:
    xawrappers::OwnedList<CViewProfileWrapper> m_profiles;
};
