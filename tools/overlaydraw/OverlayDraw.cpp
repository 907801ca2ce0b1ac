// overlaydraw: draws an Mdx shape document (the JSON a server sends in
// METADATAEXTENSION messages and "Mdx=" lines) the way the station draws it
// over a pane, with the renderer's painter, and saves the picture.
//
//   overlaydraw --size WxH [--background F.png] --mdx F.json --out O.png
//
// The shapes are mapped onto the whole picture; the background (scaled to
// the size) or black lies under them. Exit status 0 when the picture was
// written, 1 for a document that is not a JSON object, 2 for bad arguments
// or files that cannot be read or written.
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>

#include "renderer/ImagePainter.h"
#include "station/overlay/MdxDraw.h"
#include "station/overlay/MdxRecord.h"

namespace {

struct Options {
    int width = 0;
    int height = 0;
    QString background;
    QString mdx;
    QString out;
};

int Usage(const char* problem)
{
    std::fprintf(stderr, "overlaydraw: %s\nusage: overlaydraw --size WxH [--background F.png] --mdx F.json --out O.png\n",
                 problem);
    return 2;
}

bool ParseSize(const char* text, int& width, int& height)
{
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= 16384 && height <= 16384;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
            return Usage("an option lacks its value");
        if (std::strcmp(arg, "--size") == 0) {
            if (!ParseSize(value, options.width, options.height))
                return Usage("--size wants WxH, each 1..16384");
        } else if (std::strcmp(arg, "--background") == 0) {
            options.background = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--mdx") == 0) {
            options.mdx = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--out") == 0) {
            options.out = QString::fromLocal8Bit(value);
        } else {
            return Usage("unknown option");
        }
        ++i;
    }
    if (options.width == 0 || options.mdx.isEmpty() || options.out.isEmpty())
        return Usage("--size, --mdx and --out are needed");

    QFile file(options.mdx);
    if (!file.open(QIODevice::ReadOnly))
        return Usage("the Mdx document cannot be read");
    const QByteArray json = file.readAll();

    QImage picture(options.width, options.height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (!options.background.isEmpty()) {
        const QImage background(options.background);
        if (background.isNull())
            return Usage("the background picture cannot be read");
        picture = background.scaled(options.width, options.height).convertToFormat(QImage::Format_RGB32);
    }

    CMdxRecord record;
    if (!ParseMdxJson(json.constData(), record)) {
        std::fprintf(stderr, "overlaydraw: the Mdx document is not a JSON object\n");
        return 1;
    }
    CImagePainter painter;
    painter.Begin(&picture, nullptr);
    DrawMdxShapes(painter, 0, 0, options.width, options.height, record);
    painter.End();
    if (!picture.save(options.out, "PNG"))
        return Usage("the picture cannot be written");
    std::printf("lines %zu polygons %zu rectangles %zu trails %zu texts %zu\n", record.lines.size(),
                record.polygons.size(), record.rectangles.size(), record.trails.size(), record.texts.size());
    return 0;
}
