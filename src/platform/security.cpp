// Security descriptors, owners and access lists over the system's security library.
#include "platform/security.h"

#include <windows.h>

#include <aclapi.h>

#include "core/string.h"
#include "platform/library.h"

namespace halvorn::platform {
namespace {

// Answers who the caller is and reads or changes owners and access lists, with the advapi32
// functions looked up by name at run time. Each operation first gathers its functions and checks
// them with allPresent, then builds the SIDs it needs, and then makes the system calls. Sid frees
// its identifier itself, whereas lists and descriptors are released by hand with LocalFree. The
// last functions work on files by handle, so that checks and actions concern the same object.
// Functions that return an error number use 0 for success.
template <typename Fn>
Fn securityFunction(const char* name) {
    return reinterpret_cast<Fn>(systemFunction("advapi32.dll", name));
}

// The functions each operation needs; `ok` is false (with ErrorNotImplemented as the last error) when one is
// missing.
struct SecurityApi {
    using OpenThreadTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, BOOL, PHANDLE);
    using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
    using DuplicateTokenFn = BOOL(WINAPI*)(HANDLE, SECURITY_IMPERSONATION_LEVEL, PHANDLE);
    using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
    using AllocateAndInitializeSidFn = BOOL(WINAPI*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD,
                                                     DWORD, DWORD, DWORD, DWORD, DWORD, PSID*);
    using FreeSidFn = PVOID(WINAPI*)(PSID);
    using GetLengthSidFn = DWORD(WINAPI*)(PSID);
    using InitializeSecurityDescriptorFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, DWORD);
    using SetSecurityDescriptorDaclFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
    using SetSecurityDescriptorSidFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, PSID, BOOL);
    using IsValidSecurityDescriptorFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR);
    using InitializeAclFn = BOOL(WINAPI*)(PACL, DWORD, DWORD);
    using AddAccessAllowedAceFn = BOOL(WINAPI*)(PACL, DWORD, DWORD, PSID);
    using AccessCheckFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, HANDLE, DWORD, PGENERIC_MAPPING, PPRIVILEGE_SET,
                                        LPDWORD, LPDWORD, LPBOOL);
    using GetNamedSecurityInfoFn = DWORD(WINAPI*)(LPCSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*,
                                                  PACL*, PACL*, PSECURITY_DESCRIPTOR*);
    using SetNamedSecurityInfoFn = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID,
                                                  PACL, PACL);
    using SetEntriesInAclFn = DWORD(WINAPI*)(ULONG, PEXPLICIT_ACCESS_A, PACL, PACL*);
    using EqualSidFn = BOOL(WINAPI*)(PSID, PSID);
};

// Takes function pointers of different types in one call and sets the last error if one of them is
// null.
template <typename... Fns>
bool allPresent(Fns... fns) {
    // The fold joins the comparisons with &&: for a and b it reads a != nullptr && b != nullptr.
    if ((... && (fns != nullptr))) return true;
    SetLastError(ErrorNotImplemented);
    return false;
}

// A token of the calling thread, or of the process when the thread has none.
bool openCallerToken(DWORD access, HANDLE& token) {
    auto openThread = securityFunction<SecurityApi::OpenThreadTokenFn>("OpenThreadToken");
    auto openProcess = securityFunction<SecurityApi::OpenProcessTokenFn>("OpenProcessToken");
    if (!allPresent(openThread, openProcess)) return false;
    // TRUE has the token opened with the rights of the process rather than those of the identity
    // the thread impersonates, which may not be allowed to open it.
    if (openThread(GetCurrentThread(), access, TRUE, &token)) return true;
    // The process token stands in just when the thread has no token. After another error the
    // answer would describe a different identity than the one in effect.
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    return openProcess(GetCurrentProcess(), access, &token) != 0;
}

// Owns one SID allocated by the system. Copying is forbidden because two owners would free the
// same SID; the pointer from get() is valid as long as this object lives.
class Sid {
public:
    Sid() = default;
    ~Sid() {
        // A non-null SID implies that make() found FreeSid, so the function is called here without
        // another check.
        if (sid_) securityFunction<SecurityApi::FreeSidFn>("FreeSid")(sid_);
    }
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;

    // A well-known group: S-1-<authority>-<first>[-<second>].
    bool make(BYTE authorityByte, BYTE count, DWORD first, DWORD second) {
        // Call make() at most once per object: a second SID would overwrite the pointer to the
        // first, which would then not be freed.
        auto allocate = securityFunction<SecurityApi::AllocateAndInitializeSidFn>("AllocateAndInitializeSid");
        auto release = securityFunction<SecurityApi::FreeSidFn>("FreeSid");
        if (!allPresent(allocate, release)) return false;
        // The authority is a six-byte number with the highest byte first, so a small value goes
        // into the last byte.
        SID_IDENTIFIER_AUTHORITY authority{{0, 0, 0, 0, 0, authorityByte}};
        // `count` says how many of the numbers are used. Authority 5 with count 2 and the numbers
        // 32 and 544 gives S-1-5-32-544, the administrators group; with count 1 `second` is
        // ignored.
        return allocate(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid_) != 0;
    }
    PSID get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

}  // namespace

// Builds a descriptor in memory that admits just the administrators group and asks the system
// whether the caller's token would get access. The return value says whether the question could be
// answered, and `isAdministrator` is written only then. A group that is present in the token for
// denial only, as with a filtered administrator token, does not count as membership.
bool tokenIsAdministrator(bool& isAdministrator) {
    auto duplicate = securityFunction<SecurityApi::DuplicateTokenFn>("DuplicateToken");
    auto lengthSid = securityFunction<SecurityApi::GetLengthSidFn>("GetLengthSid");
    auto initDescriptor =
        securityFunction<SecurityApi::InitializeSecurityDescriptorFn>("InitializeSecurityDescriptor");
    auto setDacl = securityFunction<SecurityApi::SetSecurityDescriptorDaclFn>("SetSecurityDescriptorDacl");
    auto setGroup = securityFunction<SecurityApi::SetSecurityDescriptorSidFn>("SetSecurityDescriptorGroup");
    auto setOwner = securityFunction<SecurityApi::SetSecurityDescriptorSidFn>("SetSecurityDescriptorOwner");
    auto isValid = securityFunction<SecurityApi::IsValidSecurityDescriptorFn>("IsValidSecurityDescriptor");
    auto initAcl = securityFunction<SecurityApi::InitializeAclFn>("InitializeAcl");
    auto addAllowed = securityFunction<SecurityApi::AddAccessAllowedAceFn>("AddAccessAllowedAce");
    auto accessCheck = securityFunction<SecurityApi::AccessCheckFn>("AccessCheck");
    if (!allPresent(duplicate, lengthSid, initDescriptor, setDacl, setGroup, setOwner, isValid, initAcl,
                    addAllowed, accessCheck))
        return false;

    HANDLE token = nullptr;
    if (!openCallerToken(TOKEN_DUPLICATE | TOKEN_QUERY, token)) return false;
    HANDLE impersonation = nullptr;
    // AccessCheck accepts impersonation tokens only, while a process has a primary token; the
    // duplicate serves both cases.
    const bool duplicated = duplicate(token, SecurityImpersonation, &impersonation) != 0;
    CloseHandle(token);
    if (!duplicated) return false;

    // Private rights of our own descriptor: the check only asks whether the group matches.
    constexpr DWORD kRead = 1;
    constexpr DWORD kWrite = 2;
    bool answered = false;
    Sid administrators;
    if (administrators.make(5 /* NT authority */, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS)) {
        // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, hence the subtraction.
        // For this SID of 16 bytes: 8 + 12 + 16 - 4 = 32 bytes.
        const DWORD aclSize =
            sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + lengthSid(administrators.get()) - sizeof(DWORD);
        auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        SECURITY_DESCRIPTOR descriptor{};
        // The chain stops at the first failure, and its order matters: descriptor and list must be
        // initialized before they are filled. AccessCheck rejects a descriptor without owner and
        // group, so both are set although neither matters to the question.
        if (acl && initDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            initAcl(acl, aclSize, ACL_REVISION2) &&
            addAllowed(acl, ACL_REVISION2, kRead | kWrite, administrators.get()) &&
            setDacl(&descriptor, TRUE, acl, FALSE) && setGroup(&descriptor, administrators.get(), FALSE) &&
            setOwner(&descriptor, administrators.get(), FALSE) && isValid(&descriptor)) {
            // The members are the read, write, execute and all mappings. The check requests the
            // specific right kRead, so no generic right needs translating, but the call requires a
            // mapping.
            GENERIC_MAPPING mapping{kRead, kWrite, 0, kRead | kWrite};
            PRIVILEGE_SET privileges{};
            DWORD privilegesSize = sizeof privileges;
            DWORD granted = 0;
            BOOL status = FALSE;
            // The call's own result says whether the check ran; `status` says whether access was
            // granted. A refusal is therefore a valid answer, not an error.
            if (accessCheck(&descriptor, impersonation, kRead, &mapping, &privileges, &privilegesSize,
                            &granted, &status)) {
                isAdministrator = status != FALSE;
                answered = true;
            }
        }
        // The descriptor points to the list and the SID instead of holding copies, so the list is
        // freed after the check and the SID lives until the block ends.
        if (acl) LocalFree(acl);
    }
    CloseHandle(impersonation);
    return answered;
}

// Takes the user from the process token even while the thread impersonates someone else. The
// object's access list is not changed.
uint32_t setOwnerToProcessUser(const char* objectName, uint32_t objectType) {
    auto openProcess = securityFunction<SecurityApi::OpenProcessTokenFn>("OpenProcessToken");
    auto tokenInformation = securityFunction<SecurityApi::GetTokenInformationFn>("GetTokenInformation");
    auto setNamed = securityFunction<SecurityApi::SetNamedSecurityInfoFn>("SetNamedSecurityInfoA");
    if (!allPresent(openProcess, tokenInformation, setNamed)) return ErrorNotImplemented;

    HANDLE token = nullptr;
    if (!openProcess(GetCurrentProcess(), TOKEN_QUERY, &token)) return ErrorNoToken;
    DWORD size = 0;
    // This call is expected to fail: it has no buffer and just delivers the size needed for the
    // user and the SID behind it.
    tokenInformation(token, TokenUser, nullptr, 0, &size);
    void* user = size ? LocalAlloc(LPTR, size) : nullptr;
    // On success the buffer holds a TOKEN_USER whose SID pointer leads into the same buffer, so it
    // must stay allocated until the owner has been set.
    const bool known = user && tokenInformation(token, TokenUser, user, size, &size);
    CloseHandle(token);
    if (!known) {
        if (user) LocalFree(user);
        SetLastError(ErrorNoToken);
        return ErrorNoToken;
    }
    String name(objectName);  // the system's declaration takes a writable name
    const DWORD result =
        setNamed(name.mutableData(), static_cast<SE_OBJECT_TYPE>(objectType), OWNER_SECURITY_INFORMATION,
                 static_cast<TOKEN_USER*>(user)->User.Sid, nullptr, nullptr, nullptr);
    LocalFree(user);
    // The system call returns its error instead of setting it, so it is stored here for callers
    // that read the last error, after the cleanup that might have changed it.
    SetLastError(result);
    return result;
}

// Reads the object's access list, merges an entry for the Everyone group (S-1-1-0) into it and
// writes the result back. The other entries are kept.
uint32_t grantEveryoneAccess(const char* objectName, uint32_t objectType, uint32_t access) {
    auto getNamed = securityFunction<SecurityApi::GetNamedSecurityInfoFn>("GetNamedSecurityInfoA");
    auto setNamed = securityFunction<SecurityApi::SetNamedSecurityInfoFn>("SetNamedSecurityInfoA");
    auto setEntries = securityFunction<SecurityApi::SetEntriesInAclFn>("SetEntriesInAclA");
    if (!allPresent(getNamed, setNamed, setEntries)) return ErrorNotImplemented;

    const auto type = static_cast<SE_OBJECT_TYPE>(objectType);
    String name(objectName);
    PACL oldAcl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // `oldAcl` points into `descriptor`, so it needs no release of its own and is valid until the
    // descriptor is freed.
    DWORD result = getNamed(name.c_str(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldAcl, nullptr,
                            &descriptor);
    if (result == ERROR_SUCCESS) {
        Sid everyone;
        if (!everyone.make(1 /* world authority */, 1, SECURITY_WORLD_RID, 0)) {
            result = ErrorNoSuchGroup;
        } else {
            EXPLICIT_ACCESS_A entry{};
            entry.grfAccessPermissions = access;
            // GRANT_ACCESS adds the rights to those the group is already allowed; SET_ACCESS would
            // replace them.
            entry.grfAccessMode = GRANT_ACCESS;
            // Folders and files below the object inherit the entry too.
            entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
            entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
            // With TRUSTEE_IS_SID this field carries a SID pointer despite its string type, hence
            // the cast.
            entry.Trustee.ptstrName = static_cast<LPSTR>(everyone.get());
            PACL newAcl = nullptr;
            // Allocates a new list from the old one and the entry; the old list itself is not
            // modified.
            result = setEntries(1, &entry, oldAcl, &newAcl);
            if (result == ERROR_SUCCESS) {
                result = setNamed(name.mutableData(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  newAcl, nullptr);
            } else if (oldAcl && oldAcl->AceCount > 0) {
                // When merging fails, the list read before is written back as it was. `result`
                // keeps the merge error, which is what the caller learns.
                setNamed(name.mutableData(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, oldAcl,
                         nullptr);
            }
            if (newAcl) LocalFree(newAcl);
        }
    }
    if (descriptor) LocalFree(descriptor);
    SetLastError(result);
    return result;
}

// Gives the folder a completely new access list: full control for administrators and the local
// system, reading and executing for everyone. Earlier entries are dropped, not merged.
uint32_t restrictFolderToAdministrators(const char* folder) {
    auto setNamed = securityFunction<SecurityApi::SetNamedSecurityInfoFn>("SetNamedSecurityInfoA");
    auto setEntries = securityFunction<SecurityApi::SetEntriesInAclFn>("SetEntriesInAclA");
    if (!allPresent(setNamed, setEntries)) return ErrorNotImplemented;
    Sid administrators;
    Sid system;
    Sid everyone;
    // The three SIDs are S-1-5-32-544, S-1-5-18 and S-1-1-0. If a later one fails, the destructors
    // release those already made.
    if (!administrators.make(5, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS) ||
        !system.make(5, 1, SECURITY_LOCAL_SYSTEM_RID, 0) || !everyone.make(1, 1, SECURITY_WORLD_RID, 0))
        return ErrorNoSuchGroup;
    // The table borrows its SIDs from the three objects above, which therefore have to outlive the
    // call that builds the list.
    const struct {
        PSID sid;
        DWORD access;
    } grants[] = {{administrators.get(), GENERIC_ALL},
                  {system.get(), GENERIC_ALL},
                  {everyone.get(), GENERIC_READ | GENERIC_EXECUTE}};
    EXPLICIT_ACCESS_A entries[3]{};
    for (size_t i = 0; i < 3; ++i) {
        entries[i].grfAccessPermissions = grants[i].access;
        entries[i].grfAccessMode = SET_ACCESS;
        entries[i].grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[i].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        entries[i].Trustee.ptstrName = static_cast<LPSTR>(grants[i].sid);
    }
    PACL acl = nullptr;
    // Null as the old list makes the new one consist of these three entries alone.
    DWORD result = setEntries(3, entries, nullptr, &acl);
    if (result == ERROR_SUCCESS) {
        String name(folder);
        // The protected flag cuts off inheritance. Without it, entries of the parent folder would
        // be added to the list and could allow more than the three grants.
        result = setNamed(name.mutableData(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          acl, nullptr);
        // The same protected list once more through the plain file call: Wine's named call merges the
        // parent's entries, and Wine keeps a list it cannot store as the file's mode bits.
        using SetControlFn =
            BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);
        using SetFileSecurityFn = BOOL(WINAPI*)(LPCSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
        // These functions are not part of the allPresent check: if one is missing, the second pass
        // is left out and the result of the named call stands.
        auto initDescriptor =
            securityFunction<SecurityApi::InitializeSecurityDescriptorFn>("InitializeSecurityDescriptor");
        auto setDacl =
            securityFunction<SecurityApi::SetSecurityDescriptorDaclFn>("SetSecurityDescriptorDacl");
        auto setControl = securityFunction<SetControlFn>("SetSecurityDescriptorControl");
        auto setFileSecurity = securityFunction<SetFileSecurityFn>("SetFileSecurityA");
        SECURITY_DESCRIPTOR descriptor{};
        // The conditions run from left to right and build the descriptor on the way. `result`
        // changes only when the last step, writing to the folder, fails.
        if (result == ERROR_SUCCESS && initDescriptor && setDacl && setControl && setFileSecurity &&
            initDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            setDacl(&descriptor, TRUE, acl, FALSE) &&
            setControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
            !setFileSecurity(folder, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             &descriptor))
            result = GetLastError();
    }
    // Both passes use the same list, so it is freed after the second.
    if (acl) LocalFree(acl);
    SetLastError(result);
    return result;
}

// Collects the rights that the object's own list allows the Everyone group. This is not an
// effective access check: entries that deny access are not subtracted. `mask` stays untouched when
// the function returns false.
bool everyoneAllowedAccess(const char* objectName, uint32_t objectType, uint32_t& mask) {
    auto getNamed = securityFunction<SecurityApi::GetNamedSecurityInfoFn>("GetNamedSecurityInfoA");
    auto equalSid = securityFunction<SecurityApi::EqualSidFn>("EqualSid");
    if (!allPresent(getNamed, equalSid)) return false;
    Sid everyone;
    if (!everyone.make(1, 1, SECURITY_WORLD_RID, 0)) return false;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = getNamed(objectName, static_cast<SE_OBJECT_TYPE>(objectType),
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) {
        // The call returns its error instead of setting it, so it is stored as the last error for
        // the caller.
        SetLastError(result);
        return false;
    }
    mask = 0;
    if (acl) {
        // The entries follow the list's header, each starting with its own header and size.
        const BYTE* entry = reinterpret_cast<const BYTE*>(acl) + sizeof(ACL);
        for (WORD i = 0; i < acl->AceCount; ++i) {
            const auto* header = reinterpret_cast<const ACE_HEADER*>(entry);
            // Other entry types are passed over here, but the step at the end of the loop still
            // has to move past them.
            if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
                auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(entry);
                // The SID lies inside the entry, starting at SidStart. Several matching entries
                // add up: masks 0x1 and 0x2 give 0x3.
                if (equalSid(const_cast<DWORD*>(&allowed->SidStart), everyone.get())) mask |= allowed->Mask;
            }
            // Entries differ in length with their SIDs, so the size stored in each header leads to
            // the next; indexing them as an array would miss.
            entry += header->AceSize;
        }
    }
    // `acl` lies inside the descriptor, so it must not be used after this.
    LocalFree(descriptor);
    return true;
}

// Compares the object's owner with the user of the process token. The return value says whether
// both could be read; `owned` is written only then.
bool ownedByProcessUser(const char* objectName, uint32_t objectType, bool& owned) {
    auto getNamed = securityFunction<SecurityApi::GetNamedSecurityInfoFn>("GetNamedSecurityInfoA");
    auto equalSid = securityFunction<SecurityApi::EqualSidFn>("EqualSid");
    auto openProcess = securityFunction<SecurityApi::OpenProcessTokenFn>("OpenProcessToken");
    auto tokenInformation = securityFunction<SecurityApi::GetTokenInformationFn>("GetTokenInformation");
    if (!allPresent(getNamed, equalSid, openProcess, tokenInformation)) return false;
    HANDLE token = nullptr;
    if (!openProcess(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // A SID takes at most 68 bytes, so the structure and its SID fit and no sizing call is needed.
    // The alignment is required because the buffer is read as a TOKEN_USER, which contains a
    // pointer.
    alignas(8) BYTE user[256];
    DWORD size = 0;
    const bool known = tokenInformation(token, TokenUser, user, sizeof user, &size) != 0;
    CloseHandle(token);
    if (!known) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = getNamed(objectName, static_cast<SE_OBJECT_TYPE>(objectType),
                                  OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return false;
    }
    // `owner` points into the descriptor, so the comparison has to come before the release.
    owned = owner && equalSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    LocalFree(descriptor);
    return true;
}

// Deletes an ordinary file and refuses folders and links with ERROR_FILE_EXISTS. A file that does
// not exist counts as success, since the wanted state is already reached.
uint32_t removePlainFile(const char* path) {
    // The name is opened once, without following a link, and everything is decided on that
    // handle: what is checked is what gets deleted, and a name exchanged meanwhile is not touched.
    HANDLE h = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved at once, because the attribute query below can overwrite the last error.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesA(path);
        // A folder is reported as ERROR_FILE_EXISTS, the same answer the handle check below gives;
        // otherwise the error from opening is passed on.
        const DWORD reported =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? ERROR_FILE_EXISTS
                : error;
        SetLastError(reported);
        return reported;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD result = 0;
    // The attributes come from the open handle, not from the path, so they describe the very
    // object that will be deleted.
    if (!GetFileInformationByHandle(h, &info)) {
        result = GetLastError();
    } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        result = ERROR_FILE_EXISTS;
    } else {
        // FileDispositionInformation through ntdll, which every Windows NT has; the file goes when
        // the handle closes.
        struct IoStatus {
            // The native call fills in this block and requires it; the code decides by the
            // returned status instead.
            void* status;
            ULONG_PTR information;
        } io{};
        // The information is a single byte, and its size is passed along with it.
        BOOLEAN deleteFile = TRUE;
        using SetInformationFn = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
        auto setInformation =
            reinterpret_cast<SetInformationFn>(systemFunction("ntdll.dll", "NtSetInformationFile"));
        using StatusToErrorFn = ULONG(WINAPI*)(LONG);
        auto toError =
            reinterpret_cast<StatusToErrorFn>(systemFunction("ntdll.dll", "RtlNtStatusToDosError"));
        if (!setInformation || !toError) {
            result = ErrorNotImplemented;
        } else {
            const LONG status = setInformation(h, &io, &deleteFile, sizeof deleteFile, 13 /* disposition */);
            // Negative status values are failures; they are translated so that the caller gets an
            // ordinary Win32 error number.
            if (status < 0) result = toError(status);
        }
    }
    // If the file was marked above, closing this handle lets the deletion happen; other open
    // handles to the file can delay it.
    CloseHandle(h);
    SetLastError(result);
    return result;
}

// CREATE_NEW makes checking and creating one step: of two callers competing for the same name,
// just one succeeds. On failure the handle is empty and `error` holds the system's number; on
// success it is 0.
UniqueFileHandle createNewFile(const char* path, uint32_t accessBits, uint32_t shareBits, uint32_t& error) {
    // Opening the reparse point itself means a link at the path counts as an existing file
    // instead of leading the creation to its target.
    HANDLE h = CreateFileA(path, accessBits, shareBits, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return UniqueFileHandle();
    }
    error = 0;
    return UniqueFileHandle(h);
}

// Sharing for reading alone keeps others from opening the file to write, rename or delete it while
// the handle is open, and the open fails if someone already has it open for writing. A link at the
// path is opened itself, not its target.
UniqueFileHandle openPinnedForReading(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, which is turned into null here so
    // that the owner holds nothing.
    return UniqueFileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace halvorn::platform
