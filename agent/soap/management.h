// The management service: its schema and operations. The build fills in the
// "np" namespace URI from the XA_SOAP_NAMESPACE setting.

//gsoap np service name: XavoVorunManagementService
//gsoap np service namespace: @XA_SOAP_NAMESPACE@
//gsoap np schema namespace: @XA_SOAP_NAMESPACE@
//gsoap np service style: document
//gsoap np service encoding: literal

#import "common.h"
#import "idname.h"

// Configuration items: the ordered-list entries the servers list and reorder.
// Readers pick the derived class by xsi:type.
class SysConfigBasicSimpleItem
{
public:
    ULONG64 id;
    unsigned int order;
};

// Sent by the operations that set the order of a kind of record.
class SysConfigBasicSimpleItemList
{
public:
    std::vector<SysConfigBasicSimpleItem*> item;
};

class SysConfigReadBasicSimpleItem : public SysConfigBasicSimpleItem
{
public:
    std::string name;
    std::string info;
    unsigned int accessType;
    unsigned char defaultDataType;
};

class SysConfigReadBasicSimpleItemList
{
public:
    std::vector<SysConfigReadBasicSimpleItem*> item;
};

class SysConfigReadSwitchableSimpleItem : public SysConfigBasicSimpleItem
{
public:
    bool enable;
    std::string name;
    std::string info;
    unsigned int accessType;
    unsigned char defaultDataType;
};

class SysConfigReadSwitchableSimpleItemList
{
public:
    std::vector<SysConfigReadSwitchableSimpleItem*> item;
};

// Root of the named configuration records; every derived record writes these
// four members first.
class SysConfigBasicDetailItem
{
public:
    ULONG64 id;
    std::string info;
    std::string name;
    unsigned char defaultDataType;
};

class SysConfigSwitchableDetailItem : public SysConfigBasicDetailItem
{
public:
    bool enable;
};
