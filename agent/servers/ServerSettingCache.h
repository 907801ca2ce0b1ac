#pragma once
// The setting cache of a management-server agent: the last text stored for
// each kind of server reply and each client-defined setting, a changed flag
// for the owning agent, and (CLocalServerSettingCache) an INI file per server
// login that keeps every changed entry, so that the agent can show views,
// panoramas, device groups and the other cached replies before the server
// answers.
//
// Typed entries are kept under the fixed type number of the reply's response
// element (agent/soap/ManagementTypeIds.h) and an entry id; client-defined
// entries under the setting's client-defined type and its name.
//
// File form (QSettings, INI): a typed entry is "<KeyName>/<id>" (one group
// per key name, one key per entry id, the id in full decimal); a
// client-defined one is "ClientDefined/<type>/<name>". The key name of a
// response "np:getViewTreeResponse" is "ViewTree": the element's name without
// "np:get" and "Response" (see KeyNameOfType). Every value is sealed with
// platform::CredentialCipher under the key file given to the cache; values
// of files written before sealing (text cipher version 3) are still read.
// The file is 0600, folders the cache makes are 0700.
//
// Password members of cached replies (device logins, user passwords) are
// blanked before a reply is kept: nothing reads them back from the cache.
//
// One lock guards the maps and the file writes: the agent's request thread
// and its e-map image agent's thread both save here.
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct soap;

class CServerSettingCache {
public:
    CServerSettingCache() = default;
    virtual ~CServerSettingCache() = default;
    CServerSettingCache(const CServerSettingCache&) = delete;
    CServerSettingCache& operator=(const CServerSettingCache&) = delete;

    // Writes the object as XML text (password members blanked) and passes it
    // to SaveTyped. False when the object cannot be written or nothing changed.
    virtual bool SaveSoapObject(int typeId, const void* soapObject, quint64 id);
    // True (and the changed flag set) when `text` differs from the text kept
    // for typeId/id; a never-saved entry counts as the empty text.
    virtual bool SaveTyped(int typeId, const std::string& text, quint64 id);
    virtual bool SaveClientDefined(int type, const std::string& name, const std::string& text);

    // Forgets every typed entry and clears the changed flag; the
    // client-defined entries stay.
    void ClearTypedEntries();

    bool IsChanged() const;
    void ClearChanged();

protected:
    mutable std::recursive_mutex m_lock;

private:
    bool m_changed = false;
    std::map<int, std::map<quint64, std::string>> m_typed;
    std::map<int, std::map<std::string, std::string>> m_clientDefined;
};

class CLocalServerSettingCache : public CServerSettingCache {
public:
    // `keyFile`: the sealed form's key file (made with mode 0600 by the
    // first write). Empty: "ServerSettingCache.key" in the folder SetFile
    // names.
    explicit CLocalServerSettingCache(QString keyFile = {});
    ~CLocalServerSettingCache() override = default;

    bool SaveTyped(int typeId, const std::string& text, quint64 id) override;
    bool SaveClientDefined(int type, const std::string& name, const std::string& text) override;

    // What SetFile does with a folder that is not there: the agents make it
    // at login; a tool that only reads the file leaves the file system as
    // it found it (its reads then find no file).
    enum class MissingFolder { Make, Leave };
    // The file is <folder>/<name>.ini; a missing folder is made (0700, with
    // its missing parents) unless told to leave it. Nothing is read here. A
    // name that is empty, "." or "..", or holds '/', sets no file: nothing is
    // written or read.
    void SetFile(const QString& folder, const QString& name, MissingFolder missing = MissingFolder::Make);
    bool HasFile() const;
    QString FilePath() const;
    QString KeyFilePath() const;

    // False when there is no file or no such key.
    bool ReadClientDefined(int type, const std::string& name, std::string& text) const;
    // False when there is no file; a missing key or a value that does not
    // open reads as the empty text (true).
    bool ReadTyped(int typeId, std::string& text, quint64 id) const;
    // As ReadTyped, but false too when the file does not hold the key: for
    // tools that must tell a missing entry from an empty one.
    bool FindTyped(int typeId, std::string& text, quint64 id) const;
    // As ReadTyped, then parsed in the caller's context (which owns the
    // object); *soapObject stays null when the text holds no object of
    // typeId's type.
    bool ReadSoapObject(soap* ctx, int typeId, void** soapObject, quint64 id) const;

    // The INI key name of a type number: the response element's name without
    // "np:get"/"np:" and "Response"; "Type<n>" for a number the binding does
    // not know (so that no two kinds share a group).
    static QString KeyNameOfType(int typeId);
    // The type number of a key name (KeyNameOfType reversed), or 0.
    static int TypeOfKeyName(const QString& keyName);

    // Every key of the file with its opened text, in the file's key order
    // (for inspection tools).
    std::vector<std::pair<QString, std::string>> ReadAllEntries() const;
    // Why the last write of an entry did not reach the file (never a value
    // or a key); empty when it did. A failed write leaves the save's result
    // as it was: the agents show cached data only until the server answers.
    std::string LastWriteProblem() const;

private:
    void WriteTyped(int typeId, const std::string& text, quint64 id);
    void WriteClientDefined(int type, const std::string& name, const std::string& text);
    void WriteValue(const QString& key, const std::string& text);
    bool ReadValue(const QString& key, std::string& text, bool& present) const;
    QString TypedKey(int typeId, quint64 id) const;

    // Prints the one progress line of a failed write and keeps its reason.
    void WriteFailed(const std::string& why);

    QString m_filePath;
    QString m_keyFile;
    std::string m_lastWriteProblem;
    bool m_keyFileGiven = false;
    mutable std::map<int, QString> m_cacheKeyTable;
};
