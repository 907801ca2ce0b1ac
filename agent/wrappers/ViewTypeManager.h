#pragma once
// The built-in and server-defined view types, and the factory and release
// point of layouts, carousels, view profiles and their folders. Each
// management-server agent owns one.
#include <vector>

#include "agent/api/IViewTypeManager.h"

class CViewTypeManager : public IViewTypeManager {
public:
    CViewTypeManager();
    ~CViewTypeManager() override;
    CViewTypeManager(const CViewTypeManager&) = delete;
    CViewTypeManager& operator=(const CViewTypeManager&) = delete;

    std::vector<SViewTypeEntry> GetBuiltInViewTypes() const override { return m_builtIn; }
    std::vector<SViewTypeEntry> GetServerViewTypes() const override { return m_server; }
    ILayoutWrapper* GetViewTypeLayout(int number) const override;
    ILayoutWrapper* DuplicateLayout(const ILayoutWrapper* layout) override;
    ILayoutWrapper* CreateLayoutForViewType(int number) override;
    ILayoutWrapper* CopyLayout(const ILayoutWrapper* layout) override;
    void ReleaseLayout(ILayoutWrapper* layout) override;
    IViewCarouselInfo* CreateViewCarousel() override;
    IViewCarouselInfo* CopyViewCarousel(const IViewCarouselInfo* carousel) override;
    void ReleaseViewCarousel(IViewCarouselInfo* carousel) override;
    IViewProfileWrapper* CreateViewProfile() override;
    IViewProfileWrapper* CopyViewProfile(const IViewProfileWrapper* profile) override;
    void ReleaseViewProfile(IViewProfileWrapper* profile) override;
    IViewFolderWrapper* CreateViewFolder() override;
    void ReleaseViewFolder(IViewFolderWrapper* folder) override;
    IViewProfileFolderWrapper* CreateViewProfileFolder() override;
    void ReleaseViewProfileFolder(IViewProfileFolderWrapper* folder) override;

    // Installs new server-defined view types, numbered from 100, and owns
    // their layouts. The previous ones are retired and released at the next
    // call, so a layout handed out stays valid through one further update.
    int SetServerViewLayouts(const std::vector<SViewTypeEntry>& entries);
    // Releases the server-defined and retired view types.
    void Clear();

private:
    void BuildBuiltInViewTypes();
    void ReleaseEntries(std::vector<SViewTypeEntry>& entries);

    std::vector<SViewTypeEntry> m_builtIn;
    std::vector<SViewTypeEntry> m_server;
    std::vector<SViewTypeEntry> m_retired;
};
