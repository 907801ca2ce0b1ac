// The management service's view, layout, carousel, panorama, matrix and e-map operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// Every request carries the caller's login ("sessionId"); the writes also
// carry the commit that np:beginCommit opened ("commitId"). A pointer member is
// optional: null is left out of the element and stays null when a message
// leaves it out.

// ---------------------------------------------------------------------------
// The trees of views and of view profiles. "type" picks the tree: 0 the
// public (shared) one, 1 the private one of the logged-in user, when reading
// and when writing alike.

struct np__getViewTreeResponse
{
    ViewFolder* viewFolder 0;  // the root folder
};

int np__getViewTree(unsigned int sessionId, int type, struct np__getViewTreeResponse* result);

struct np__setViewTreeResponse
{
};

int np__setViewTree(unsigned int sessionId, unsigned int commitId, int type, ViewFolder* viewFolder,
                    struct np__setViewTreeResponse* result);

struct np__getViewProfileTreeResponse
{
    ViewProfileFolder* viewProfileFolder 0;
};

int np__getViewProfileTree(unsigned int sessionId, int type, struct np__getViewProfileTreeResponse* result);

struct np__setViewProfileTreeResponse
{
};

int np__setViewProfileTree(unsigned int sessionId, unsigned int commitId, int type,
                           ViewProfileFolder* viewProfileFolder, struct np__setViewProfileTreeResponse* result);

// ---------------------------------------------------------------------------
// View layouts and edit layouts.

struct np__getViewLayoutListResponse
{
    struct ViewLayoutList* viewLayoutList 0;
};

int np__getViewLayoutList(unsigned int sessionId, struct np__getViewLayoutListResponse* result);

struct np__getEditLayoutList
{
    unsigned int sessionId;
};

struct np__getEditLayoutListResponse
{
    struct EditLayoutList* editLayoutList 0;
};

struct np__setEditLayoutList
{
    unsigned int sessionId;
    unsigned int commitId;
    struct EditLayoutList* editLayoutList 0;
};

struct np__setEditLayoutListResponse
{
};

// ---------------------------------------------------------------------------
// Carousels and panoramas.

struct np__getCarouselList
{
    unsigned int sessionId;
};

struct np__getCarouselListResponse
{
    struct CarouselList* carouselList 0;
};

struct np__setCarouselList
{
    unsigned int sessionId;
    unsigned int commitId;
    struct CarouselList* carouselList 0;
};

struct np__setCarouselListResponse
{
};

struct np__getPanoramaListResponse
{
    struct PanoramaList* panoramaList 0;
};

int np__getPanoramaList(unsigned int sessionId, struct np__getPanoramaListResponse* result);

struct np__setPanoramaListResponse
{
};

int np__setPanoramaList(unsigned int sessionId, unsigned int commitId, struct PanoramaList* panoramaList,
                        struct np__setPanoramaListResponse* result);

// ---------------------------------------------------------------------------
// Video-wall stations (matrices). The agent reads the summary list first
// (identifier, order, name, information, access type, default data type),
// then the full records of the stations it names.

struct np__getMatrixListResponse
{
    SysConfigReadBasicSimpleItemList* matrixList 0;
};

int np__getMatrixList(unsigned int sessionId, struct np__getMatrixListResponse* result);

struct np__getMatrixsResponse
{
    struct FailConfigItemList* failList 0;  // the identifiers the server could not read
    MatrixList* matrixList 0;
};

int np__getMatrixs(unsigned int sessionId, struct BITS64_IDList* matrixIdList, struct np__getMatrixsResponse* result);

struct np__modifyMatrixsResponse
{
    struct FailConfigItemList* failList 0;
};

int np__modifyMatrixs(unsigned int sessionId, unsigned int commitId, MatrixList* matrixList,
                      struct np__modifyMatrixsResponse* result);

struct np__addMatrixs
{
    unsigned int sessionId;
    unsigned int commitId;
    MatrixList* matrixList 0;
};

struct np__addMatrixsResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__removeMatrixs
{
    unsigned int sessionId;
    unsigned int commitId;
    struct BITS64_IDList* matrixIdList 0;
};

struct np__removeMatrixsResponse
{
    struct FailConfigItemList* failList 0;
};

// Sets the order of the stations: identifiers with their order only.
struct np__setMatrixList
{
    unsigned int sessionId;
    unsigned int commitId;
    SysConfigBasicSimpleItemList* matrixList 0;
};

struct np__setMatrixListResponse
{
};

// ---------------------------------------------------------------------------
// The e-map tree and its pictures. The picture bytes are not in these
// elements: a download's reply and an upload's request carry the picture as a
// MIME attachment of the message, so the download responses are empty.

struct np__getEMapTreeListResponse
{
    EMapTreeList* eMapTreeList 0;
};

int np__getEMapTreeList(unsigned int sessionId, struct np__getEMapTreeListResponse* result);

struct np__setEMapTreeListResponse
{
};

int np__setEMapTreeList(unsigned int sessionId, unsigned int commitId, EMapTreeList* eMapTreeList,
                        struct np__setEMapTreeListResponse* result);

// The lists of pictures are always in the reply, empty when there are none.
struct np__getEMapImageIDListResponse
{
    struct EMapImageIDList eMapImageIDList;
};

int np__getEMapImageIDList(unsigned int sessionId, struct np__getEMapImageIDListResponse* result);

struct np__getEMapIconImageIDListResponse
{
    struct EMapIconImageIDList eMapIconImageIDList;
};

int np__getEMapIconImageIDList(unsigned int sessionId, struct np__getEMapIconImageIDListResponse* result);

struct np__getEMapImageResponse
{
};

int np__getEMapImage(unsigned int sessionId, int id, struct np__getEMapImageResponse* result);

struct np__getEMapIconImageResponse
{
};

int np__getEMapIconImage(unsigned int sessionId, int id, struct np__getEMapIconImageResponse* result);

// Uploads the picture "id"; the caller gets the identifier under which the
// server stored it ("returnId"), 0 when the reply names none.
int np__setEMapImage(unsigned int sessionId, unsigned int commitId, int id, int* returnId);

struct np__setEMapIconImage
{
    unsigned int sessionId;
    unsigned int commitId;
    int iconType;
    int id;
};

struct np__setEMapIconImageResponse
{
    int* returnId 0;
};

// ---------------------------------------------------------------------------
// Fisheye calibration of the server "serverId": question and answer are
// documents of the server's own, passed through unescaped. Only a well-formed
// XML fragment that the agents hold belongs in either member; null writes an
// empty element.

struct np__getFisheyeCalibrateParameterList
{
    unsigned int sessionId;
    ULONG64 serverId;
    _XML inputXMLString;
};

struct np__getFisheyeCalibrateParameterListResponse
{
    _XML resultXMLString;
};
