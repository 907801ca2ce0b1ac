#pragma once
// Application launchers and web bookmarks, and their list forms, which the
// management server keeps as client-defined data ("APPLaunchers",
// "WebBookmarks"). The two are twins: an id, a name and one text (a program's
// path, a web address).
#include <QList>

#include <cstdint>
#include <string>

#include "agent/api/IAPPDataWrapper.h"
#include "agent/api/IWebDataWrapper.h"

class CAPPDataWrapper : public IAPPDataWrapper {
public:
    uint64_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    std::string GetPath() const override { return m_path; }
    void SetId(uint64_t id) override { m_id = id; }
    void SetName(const std::string& name) override { m_name = name; }
    void SetPath(const std::string& path) override { m_path = path; }

private:
    uint64_t m_id = 0;
    std::string m_name;
    std::string m_path;
};

class CWebDataWrapper : public IWebDataWrapper {
public:
    uint64_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    std::string GetUrl() const override { return m_url; }
    void SetId(uint64_t id) override { m_id = id; }
    void SetName(const std::string& name) override { m_name = name; }
    void SetUrl(const std::string& url) override { m_url = url; }

private:
    uint64_t m_id = 0;
    std::string m_name;
    std::string m_url;
};

// The caller owns the entries. The readers append one new entry per entry
// the size element announces and fill them in order; `data` elements beyond
// those are passed over. The empty text is an empty list; false when the
// text is not well-formed XML or exceeds the reader's limits (what was read
// stays in the list).
void WriteAPPLaunchersXml(std::string& out, const QList<CAPPDataWrapper*>& launchers);
bool ReadAPPLaunchersXml(const std::string& text, QList<CAPPDataWrapper*>& launchers);
void WriteWebBookmarksXml(std::string& out, const QList<CWebDataWrapper*>& bookmarks);
bool ReadWebBookmarksXml(const std::string& text, QList<CWebDataWrapper*>& bookmarks);
