#pragma once
// A video exporter for the export controller's tests: it records every item
// it is given, writes a small file at the item's path (with the format's
// extension) and answers on a thread of its own with a progress report and
// the status the test chose for that job index (0 when none). `hold` keeps
// it from answering at all. The engine's create and release functions are
// static and use the one instance a test installs.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/export/ExportController.h"

namespace xatest {

class ScriptedExporter : public IVideoExporter {
public:
    std::map<int, int> statusOfJob;
    int progress = 50;
    bool hold = false;

    ScriptedExporter() { s_current = this; }
    ~ScriptedExporter() override
    {
        for (std::thread& thread : m_threads)
            thread.join();
        s_current = nullptr;
    }

    std::vector<SExportItem> Items()
    {
        const std::lock_guard lock(m_lock);
        return m_items;
    }

    bool Export(SExportItem item, ExportInfoCallback, void*, ExportStatusCallback status, void* context) override
    {
        const std::lock_guard lock(m_lock);
        m_items.push_back(item);
        const QString path = FileNameWithExtension(QString::fromUtf8(item.outputPath), item.format);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("picture");
        file.close();
        if (hold)
            return true;
        const int index = item.jobIndex;
        const int final = statusOfJob.count(index) != 0 ? statusOfJob.at(index) : ExportStatus::kDone;
        const int percent = progress;
        m_threads.emplace_back([=] {
            status(index, ExportStatus::kProgress, percent, 0, context);
            status(index, final, 0, 0, context);
        });
        return true;
    }
    void Stop() override {}
    int GetFormats(SExportFormatInfo* buffer, int count) override
    {
        static const char* const kNames[] = {"ASF", "AVI"};
        if (buffer == nullptr)
            return 2;
        const int filled = std::min(count, 2);
        for (int i = 0; i < filled; ++i) {
            std::snprintf(buffer[i].name, sizeof buffer[i].name, "%s", kNames[i]);
            buffer[i].optionCount = i + 1;
            for (int k = 0; k <= i; ++k)
                std::snprintf(buffer[i].options[k], sizeof buffer[i].options[k], "%s option %d", kNames[i], k);
        }
        return filled;
    }

    static IVideoExporter* Create(IPBPlayer*)
    {
        ++s_created;
        return s_current;
    }
    // The instance belongs to the test; release only clears the pointer.
    static void Release(IVideoExporter** exporter) { *exporter = nullptr; }
    static SExportEngineFunctions Functions()
    {
        SExportEngineFunctions functions;
        functions.createVideoExporter = &Create;
        functions.releaseVideoExporter = &Release;
        return functions;
    }

    static inline int s_created = 0;

private:
    static inline ScriptedExporter* s_current = nullptr;
    std::mutex m_lock;
    std::vector<SExportItem> m_items;
    std::vector<std::thread> m_threads;
};

} // namespace xatest
