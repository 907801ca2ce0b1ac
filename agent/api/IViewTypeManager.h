#pragma once
// The screen geometries (view types) and the factory and release point of
// layouts, carousels, view profiles and their folders, so that objects made
// inside the agent library are deleted there. Copy and release operations
// accept only the library's own classes; anything else is left alone.
#include <QString>

#include <vector>

class ILayoutWrapper;
class IViewCarouselInfo;
class IViewProfileWrapper;
class IViewFolderWrapper;
class IViewProfileFolderWrapper;

struct SViewTypeEntry {
    ILayoutWrapper* layout = nullptr; // owned by the manager
    // 0 to 14 built in, 100 + position for the server-defined types.
    int number = 0;
    QString key; // short name without blanks
};

class IViewTypeManager {
public:
    virtual std::vector<SViewTypeEntry> GetBuiltInViewTypes() const = 0;
    virtual std::vector<SViewTypeEntry> GetServerViewTypes() const = 0;
    // Null when there is no such view type.
    virtual ILayoutWrapper* GetViewTypeLayout(int number) const = 0;
    // A copy with a new local id.
    virtual ILayoutWrapper* DuplicateLayout(const ILayoutWrapper* layout) = 0;
    // A copy of the view type's layout with a new local id; null for an
    // unknown number.
    virtual ILayoutWrapper* CreateLayoutForViewType(int number) = 0;
    // A copy that keeps the id.
    virtual ILayoutWrapper* CopyLayout(const ILayoutWrapper* layout) = 0;
    virtual void ReleaseLayout(ILayoutWrapper* layout) = 0;
    virtual IViewCarouselInfo* CreateViewCarousel() = 0;
    virtual IViewCarouselInfo* CopyViewCarousel(const IViewCarouselInfo* carousel) = 0;
    virtual void ReleaseViewCarousel(IViewCarouselInfo* carousel) = 0;
    virtual IViewProfileWrapper* CreateViewProfile() = 0;
    virtual IViewProfileWrapper* CopyViewProfile(const IViewProfileWrapper* profile) = 0;
    virtual void ReleaseViewProfile(IViewProfileWrapper* profile) = 0;
    virtual IViewFolderWrapper* CreateViewFolder() = 0;
    virtual void ReleaseViewFolder(IViewFolderWrapper* folder) = 0;
    virtual IViewProfileFolderWrapper* CreateViewProfileFolder() = 0;
    virtual void ReleaseViewProfileFolder(IViewProfileFolderWrapper* folder) = 0;
    virtual ~IViewTypeManager() = default;
};
