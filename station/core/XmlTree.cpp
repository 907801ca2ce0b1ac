/*
 * Builds an element tree from XML by streaming bytes through expat. XmlTreeBuilder turns each
 * start tag into an XmlElement appended to the tree's std::deque and linked under the element on
 * top of its open stack, and each end tag pops that stack. emplace_back on a deque never moves
 * existing elements, so parent, child and stack pointers stay valid while the tree grows. Both
 * loaders clear the tree first, feed pieces marking only the final one, and on failure drop the
 * elements and keep the reason in the error text.
 */
#include "station/core/XmlTree.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

const XmlElement* XmlElement::NextSibling() const
{
    if (m_parent == nullptr)
        return nullptr;
    const auto& siblings = m_parent->m_children;
    // m_indexInParent was stored when the element was linked, so no search is needed: the last of
    // 3 children has index 2, gets 3 here, and yields nullptr.
    const size_t next = m_indexInParent + 1;
    return next < siblings.size() ? siblings[next] : nullptr;
}

// Feeds expat and turns its start and end callbacks into elements of the
// tree. The open elements are kept on an explicit stack.
class XmlTreeBuilder {
public:
    // If XML_ParserCreate returns null the unique_ptr stays empty, its deleter is not called, no
    // handlers are set and IsReady reports false.
    explicit XmlTreeBuilder(XmlTree& tree) : m_tree(tree), m_parser(::XML_ParserCreate(nullptr), &::XML_ParserFree)
    {
        if (!m_parser)
            return;
        ::XML_SetUserData(m_parser.get(), this);
        ::XML_SetElementHandler(m_parser.get(), &XmlTreeBuilder::OnStart, &XmlTreeBuilder::OnEnd);
    }

    bool IsReady() const { return m_parser != nullptr; }

    // Parses one piece; `last` for the final call. False once parsing failed.
    bool Feed(const char* data, size_t size, bool last)
    {
        // Both callers keep size within int range: at most 64 KiB from LoadFile and 2^30 bytes
        // from LoadBuffer.
        const XML_Status status = ::XML_Parse(m_parser.get(), data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE);
        return status == XML_STATUS_OK && !m_outOfMemory;
    }

    XmlTree::Error Failure()
    {
        // Allocation failures caught in a callback and expat's own out-of-memory report both
        // become kNoMemory; any other error is kMalformed with expat's position and message.
        if (m_outOfMemory || ::XML_GetErrorCode(m_parser.get()) == XML_ERROR_NO_MEMORY) {
            m_tree.m_errorText = "out of memory";
            return XmlTree::Error::kNoMemory;
        }
        m_tree.m_errorText = "line " + std::to_string(::XML_GetCurrentLineNumber(m_parser.get())) + ", column " +
                             std::to_string(::XML_GetCurrentColumnNumber(m_parser.get())) + ": " +
                             ::XML_ErrorString(::XML_GetErrorCode(m_parser.get()));
        return XmlTree::Error::kMalformed;
    }

private:
    static void OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<XmlTreeBuilder*>(userData);
        // Nothing may unwind through expat's C frames.
        try {
            // Open can throw std::bad_alloc; stopping the parser non-resumably makes the pending
            // XML_Parse call return an error.
            self->Open(name, attributes);
        } catch (const std::bad_alloc&) {
            self->m_outOfMemory = true;
            ::XML_StopParser(self->m_parser.get(), XML_FALSE);
        }
    }

    static void OnEnd(void* userData, const XML_Char*)
    {
        auto* self = static_cast<XmlTreeBuilder*>(userData);
        if (!self->m_open.empty())
            self->m_open.pop_back();
    }

    void Open(const XML_Char* name, const XML_Char** attributes)
    {
        // Elements are appended in start-tag order, so the first one created is the root that Root
        // returns.
        XmlElement& element = m_tree.m_elements.emplace_back();
        element.m_name = name;
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2)
            element.m_attributes.push_back({pair[0], pair[1]});
        if (!m_open.empty()) {
            XmlElement* parent = m_open.back();
            element.m_parent = parent;
            element.m_indexInParent = parent->m_children.size();
            parent->m_children.push_back(&element);
        }
        m_open.push_back(&element);
    }

    XmlTree& m_tree;
    std::unique_ptr<XML_ParserStruct, decltype(&::XML_ParserFree)> m_parser;
    std::vector<XmlElement*> m_open;
    bool m_outOfMemory = false;
};

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

XmlTree::Error XmlTree::LoadFile(const std::string& path)
{
    Free();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        m_errorText = "cannot open " + path;
        return Error::kIo;
    }
    XmlTreeBuilder builder(*this);
    if (!builder.IsReady()) {
        m_errorText = "out of memory";
        return Error::kNoMemory;
    }
    constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[kChunk]);
    if (!chunk) {
        m_errorText = "out of memory";
        return Error::kNoMemory;
    }
    for (;;) {
        const size_t got = std::fread(chunk.get(), 1, kChunk, file.get());
        if (std::ferror(file.get())) {
            Free();
            m_errorText = "cannot read " + path;
            return Error::kIo;
        }
        // A short read alone is not taken as the end; EOF must be set too. A file of exactly 64
        // KiB reads a full chunk, then 0 bytes with EOF set, and that empty final call completes
        // the document.
        const bool last = got < kChunk && std::feof(file.get());
        if (!builder.Feed(chunk.get(), got, last)) {
            const Error error = builder.Failure();
            m_elements.clear();
            return error;
        }
        if (last)
            return Error::kNone;
    }
}

XmlTree::Error XmlTree::LoadBuffer(std::string_view bytes)
{
    Free();
    XmlTreeBuilder builder(*this);
    if (!builder.IsReady()) {
        m_errorText = "out of memory";
        return Error::kNoMemory;
    }
    // expat takes an int length; feed larger buffers in pieces.
    constexpr size_t kPiece = 1u << 30;
    // Runs at least once, so an empty buffer still gets a final Feed; a 2.5 GiB buffer goes in as
    // 1 GiB, 1 GiB, then 0.5 GiB marked last.
    do {
        const size_t piece = std::min(bytes.size(), kPiece);
        const bool last = piece == bytes.size();
        if (!builder.Feed(bytes.data(), piece, last)) {
            const Error error = builder.Failure();
            m_elements.clear();
            return error;
        }
        bytes.remove_prefix(piece);
    } while (!bytes.empty());
    return Error::kNone;
}

void XmlTree::Free()
{
    m_elements.clear();
    m_errorText.clear();
}
