// METADATAEXTENSION: the shape overlays (Mdx) a server sends for its cameras.
#include <cstring>

#include "station/bridge/TextSessionClient.h"
#include "xasp/XaspReply.h"

namespace {

// Reads a little-endian word of `size` bytes at `position` when that many
// bytes remain, and moves past it.
template <typename Word>
bool ReadWord(const std::string& body, size_t& position, Word& word)
{
    if (body.size() - position < sizeof(Word))
        return false;
    word = 0;
    for (size_t i = 0; i < sizeof(Word); ++i)
        word |= static_cast<Word>(static_cast<unsigned char>(body[position + i])) << (8 * i);
    position += sizeof(Word);
    return true;
}

// A length word and the text it announces. The word is consumed when there is
// one; the text is read only when all of it is there, else it stays empty and
// the position stays behind the word.
std::string ReadText(const std::string& body, size_t& position)
{
    uint32_t length = 0;
    if (!ReadWord(body, position, length) || body.size() - position < length)
        return {};
    std::string text = body.substr(position, length);
    position += length;
    return text;
}

} // namespace

void CTextSessionClient::OnMetadataExtension(const Message& message)
{
    int version = 0;
    int count = 0;
    uint32_t contentLength = 0;
    if (!GetXaspInt(message.head, "Version:", version) || !GetXaspInt(message.head, "NumberOfMdx:", count) ||
        !GetXaspUInt(message.head, "Content-Length:", contentLength))
        return;
    if (version != 0 || count <= 0 || message.body.empty())
        return;
    // One reception time for every entry of the message.
    const CFileDateTime received = Now();
    const uint64_t tick = m_mdx.Now();
    const std::string& body = message.body;
    size_t position = 0;
    // The count is the server's word; the body is what there is.
    for (int i = 0; i < count && position < body.size(); ++i) {
        const size_t entryStart = position;
        MdxEntry entry;
        entry.receivedTime = received;
        entry.receivedTick = tick;
        ReadWord(body, position, entry.id);
        const std::string cameras = ReadText(body, position);
        entry.json = ReadText(body, position);
        ParseMdxIdList(cameras, entry.cameraIds, [this, &entry](const std::string& piece) {
            LogStream(Log()) << "METADATAEXTENSION from server " << ServerId() << ": camera id \"" << piece
                             << "\" of Mdx " << entry.id << " is not a number; skipped";
        });
        m_mdx.AddEntries(entry);
        if (position == entryStart)
            break;
    }
    m_mdxReceived.store(1);
}

bool CTextSessionClient::GetMdx(uint64_t cameraId, CMdxRecord& record)
{
    if (m_metadataExtension.load() == 0 || m_mdxReceived.load() == 0)
        return false;
    return m_mdx.GetEntry(cameraId, &record);
}
