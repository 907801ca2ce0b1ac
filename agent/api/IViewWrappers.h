#pragma once
// Saved-view trees: view folders holding sub-folders, views and carousels,
// and view profiles (which view goes on which monitor of which video wall)
// in profile folders. Indices are unsigned: a negative one is too large.
#include <QString>

#include <cstdint>
#include <vector>

class ILayoutWrapper;

class IViewCarouselInfo {
public:
    virtual void Assign(const IViewCarouselInfo* other) = 0;
    virtual void SetIndex(int index) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetDuration(int duration) = 0;
    virtual void SetId(uint64_t id) = 0;
    virtual void SetViewIds(const std::vector<uint64_t>& ids) = 0;
    virtual int GetIndex() const = 0;
    virtual QString GetName() const = 0;
    virtual int GetDuration() const = 0;
    virtual uint64_t GetId() const = 0;
    virtual void GetViewIds(std::vector<uint64_t>* ids) const = 0;
    virtual void AddViewId(uint64_t id) = 0;
    virtual ~IViewCarouselInfo() = default;
};

// One monitor of a video-wall station and the view it shows.
struct SMatrixItem {
    uint64_t matrixId = 0;
    int32_t monitorIndex = 0;
    uint64_t viewId = 0;

    bool operator==(const SMatrixItem&) const = default;
};

class IViewProfileWrapper {
public:
    virtual void Assign(const IViewProfileWrapper* other) = 0;
    virtual void SetIndex(int index) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetId(uint64_t id) = 0;
    virtual void SetMatrixItems(const std::vector<SMatrixItem>& items) = 0;
    virtual int GetIndex() const = 0;
    virtual QString GetName() const = 0;
    virtual uint64_t GetId() const = 0;
    virtual void GetMatrixItems(std::vector<SMatrixItem>* items) const = 0;
    virtual ~IViewProfileWrapper() = default;
};

// The add operations take objects of the library's own classes; anything
// else is kept as an empty entry that the getters answer as null.
class IViewFolderWrapper {
public:
    virtual int GetIndex() const = 0;
    virtual QString GetName() const = 0;
    virtual bool IsExpanded() const = 0;
    virtual int GetSubFolderCount() const = 0;
    virtual int GetViewCount() const = 0;
    virtual int GetCarouselCount() const = 0;
    virtual IViewFolderWrapper* GetSubFolder(unsigned index) const = 0;
    virtual ILayoutWrapper* GetView(unsigned index) const = 0;
    virtual IViewCarouselInfo* GetCarousel(unsigned index) const = 0;
    virtual void SetIndex(int index) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetExpanded(bool expanded) = 0;
    // The folder owns what is added.
    virtual void AddSubFolder(IViewFolderWrapper* folder) = 0;
    virtual void AddView(ILayoutWrapper* view) = 0;
    virtual void AddCarousel(IViewCarouselInfo* carousel) = 0;
    virtual ~IViewFolderWrapper() = default;
};

class IViewProfileFolderWrapper {
public:
    virtual int GetIndex() const = 0;
    virtual QString GetName() const = 0;
    virtual bool IsExpanded() const = 0;
    virtual int GetSubFolderCount() const = 0;
    virtual int GetProfileCount() const = 0;
    virtual IViewProfileFolderWrapper* GetSubFolder(unsigned index) const = 0;
    virtual IViewProfileWrapper* GetProfile(unsigned index) const = 0;
    virtual void SetIndex(int index) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetExpanded(bool expanded) = 0;
    virtual void AddSubFolder(IViewProfileFolderWrapper* folder) = 0;
    virtual void AddProfile(IViewProfileWrapper* profile) = 0;
    virtual ~IViewProfileFolderWrapper() = default;
};
