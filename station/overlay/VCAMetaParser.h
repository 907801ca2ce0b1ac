#pragma once
// The metadata parser of one camera: parses the engine's XML documents with
// pugixml (XPath) on the caller's thread into the record of CVCAMetaLib.
// Parse is serialised by the parser's own lock; when it returns the record is
// complete.
#include <memory>
#include <mutex>

#include <pugixml.hpp>

#include "station/overlay/VCAMetaLib.h"

class CVCAMetaParserMSXML : public CVCAMetaLib {
public:
    int Parse(const char* text, size_t length) override;
    void ReadMap(const char* name, VCACellMap& map) override;

private:
    void ParseDocument();

    std::mutex m_parseLock;
    pugi::xml_document m_document;
};

// Null when memory is exhausted.
std::unique_ptr<CVCAMetaParserMSXML> CreateVCAMetaParser();
