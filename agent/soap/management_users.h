// The management service's user, role and group operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// Every request names the caller's login ("sessionId"); the writes also carry
// the "commitId" that np:beginCommit handed out, and the agents send all of
// them between np:beginCommit and np:endCommit (one commit may hold every user
// and group change of a save). A list the server refused entries of comes
// back in "failList"; a refused entry is not a failed call.

// ---- Users.

// The short list of all users (identifier, order, enable flag, name, ...).
struct np__getUserListResponse
{
    SysConfigReadSwitchableSimpleItemList* userList 0;
};

int np__getUserList(unsigned int sessionId, struct np__getUserListResponse* result);

// Sets the order of the users: identifier and order only.
struct np__setUserListResponse
{
};

int np__setUserList(unsigned int sessionId, unsigned int commitId, SysConfigBasicSimpleItemList* userList,
                    struct np__setUserListResponse* result);

// The full records of the users asked for; also read before a password change.
struct np__getUsersResponse
{
    struct FailConfigItemList* failList 0;
    UserList* userList 0;
};

int np__getUsers(unsigned int sessionId, struct BITS64_IDList* userIdList, struct np__getUsersResponse* result);

struct np__addUsersResponse
{
    struct FailConfigItemList* failList 0;
};

int np__addUsers(unsigned int sessionId, unsigned int commitId, UserList* userList,
                 struct np__addUsersResponse* result);

struct np__modifyUsersResponse
{
    struct FailConfigItemList* failList 0;
};

int np__modifyUsers(unsigned int sessionId, unsigned int commitId, UserList* userList,
                    struct np__modifyUsersResponse* result);

struct np__removeUsersResponse
{
    struct FailConfigItemList* failList 0;
};

int np__removeUsers(unsigned int sessionId, unsigned int commitId, struct BITS64_IDList* userIdList,
                    struct np__removeUsersResponse* result);

// Per user its identifier, the old and the new password.
struct np__modifyUserPasswordResponse
{
    struct FailConfigItemList* failList 0;
};

int np__modifyUserPassword(unsigned int sessionId, unsigned int commitId, struct PasswordModifyList* passwordModifyList,
                           struct np__modifyUserPasswordResponse* result);

// ---- User groups and which users belong to them.

struct np__getUserGroupListResponse
{
    SysConfigReadSwitchableSimpleItemList* userGroupList 0;
};

int np__getUserGroupList(unsigned int sessionId, struct np__getUserGroupListResponse* result);

struct np__setUserGroupListResponse
{
};

int np__setUserGroupList(unsigned int sessionId, unsigned int commitId, SysConfigBasicSimpleItemList* userGroupList,
                         struct np__setUserGroupListResponse* result);

struct np__getUserGroupsResponse
{
    struct FailConfigItemList* failList 0;
    UserGroupList* userGroupList 0;
};

int np__getUserGroups(unsigned int sessionId, struct BITS64_IDList* userGroupIdList,
                      struct np__getUserGroupsResponse* result);

struct np__addUserGroupsResponse
{
    struct FailConfigItemList* failList 0;
};

int np__addUserGroups(unsigned int sessionId, unsigned int commitId, UserGroupList* userGroupList,
                      struct np__addUserGroupsResponse* result);

struct np__modifyUserGroupsResponse
{
    struct FailConfigItemList* failList 0;
};

int np__modifyUserGroups(unsigned int sessionId, unsigned int commitId, UserGroupList* userGroupList,
                         struct np__modifyUserGroupsResponse* result);

struct np__removeUserGroupsResponse
{
    struct FailConfigItemList* failList 0;
};

int np__removeUserGroups(unsigned int sessionId, unsigned int commitId, struct BITS64_IDList* userGroupIdList,
                         struct np__removeUserGroupsResponse* result);

// For each user group, the identifiers of its users.
struct np__getUserGroupMappingResponse
{
    struct UserGroupMappingList* userGroupMappingList 0;
};

int np__getUserGroupMapping(unsigned int sessionId, struct np__getUserGroupMappingResponse* result);

struct np__setUserGroupMappingResponse
{
};

int np__setUserGroupMapping(unsigned int sessionId, unsigned int commitId,
                            struct UserGroupMappingList* userGroupMappingList,
                            struct np__setUserGroupMappingResponse* result);

// ---- Roles and access rights.

struct np__getRoleListResponse
{
    SysConfigReadBasicSimpleItemList* roleList 0;
};

int np__getRoleList(unsigned int sessionId, struct np__getRoleListResponse* result);

// The role of the logged-in user, in full.
struct np__getCurrentRoleResponse
{
    Role* roleInfo 0;
};

int np__getCurrentRole(unsigned int sessionId, struct np__getCurrentRoleResponse* result);

// One table per type of access-right bit stream, each a "table" child of the
// response itself (no wrapper element).
struct np__getAccessRightBitStreamTableResponse
{
    std::vector<struct Table*> table;
};

int np__getAccessRightBitStreamTable(unsigned int sessionId, struct np__getAccessRightBitStreamTableResponse* result);

// Compares the matrix priority of the caller's login with that of the second
// login; the agents take "result" -1 like a failed call. The second login's
// member is spelt with a double c on the wire.
struct np__compareUserMatrixPriorityResponse
{
    int result;
};

int np__compareUserMatrixPriority(unsigned int sessionId, unsigned int seccondSessionId,
                                  struct np__compareUserMatrixPriorityResponse* result);

// The role writes and the full role read: the servers offer them, the agents
// never send them.
struct np__setRoleList
{
    unsigned int sessionId;
    unsigned int commitId;
    SysConfigBasicSimpleItemList* roleList 0;
};

struct np__setRoleListResponse
{
};

struct np__getRoles
{
    unsigned int sessionId;
    struct BITS64_IDList* roleIdList 0;
};

struct np__getRolesResponse
{
    struct FailConfigItemList* failList 0;
    RoleList* roleList 0;
};

struct np__addRoles
{
    unsigned int sessionId;
    unsigned int commitId;
    RoleList* roleList 0;
};

struct np__addRolesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__modifyRoles
{
    unsigned int sessionId;
    unsigned int commitId;
    RoleList* roleList 0;
};

struct np__modifyRolesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__removeRoles
{
    unsigned int sessionId;
    unsigned int commitId;
    struct BITS64_IDList* roleIdList 0;
};

struct np__removeRolesResponse
{
    struct FailConfigItemList* failList 0;
};
