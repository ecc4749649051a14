// SIDs, ACLs and security descriptors, in the platform's binary layout, as far as a new file's
// access needs them.
#include <windows.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "kernel/standin.h"
#include "security/Descriptor.h"

namespace {

struct KnownSid {
    WELL_KNOWN_SID_TYPE type;
    BYTE authority;
    DWORD subAuthority;
};
// S-1-1-0 (Everyone) and S-1-3-4 (the owner's rights).
const KnownSid kKnown[] = {{WinWorldSid, 1, 0}, {WinCreatorOwnerRightsSid, 3, 4}};

bool SidIs(const SID* sid, const KnownSid& known) {
    static const BYTE zero[5] = {0, 0, 0, 0, 0};
    return sid->Revision == 1 && sid->SubAuthorityCount == 1 &&
           std::memcmp(sid->IdentifierAuthority.Value, zero, 5) == 0 &&
           sid->IdentifierAuthority.Value[5] == known.authority && sid->SubAuthority[0] == known.subAuthority;
}

// rw- bits (as for the owner) of an access mask.
mode_t OwnerBits(ACCESS_MASK mask) {
    mode_t bits = 0;
    if (mask & (GENERIC_ALL | GENERIC_READ | FILE_READ_DATA)) bits |= S_IRUSR;
    if (mask & (GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= S_IWUSR;
    if (mask & (GENERIC_EXECUTE | FILE_EXECUTE)) bits |= S_IXUSR;
    return bits;
}

}  // namespace

BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID pSid, DWORD* cbSid) {
    for (const KnownSid& known : kKnown) {
        if (known.type != type) continue;
        const DWORD size = sizeof(SID);
        if (!cbSid || !pSid || *cbSid < size) {
            if (cbSid) *cbSid = size;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        SID* sid = static_cast<SID*>(pSid);
        std::memset(sid, 0, size);
        sid->Revision = 1;
        sid->SubAuthorityCount = 1;
        sid->IdentifierAuthority.Value[5] = known.authority;
        sid->SubAuthority[0] = known.subAuthority;
        *cbSid = size;
        return TRUE;
    }
    standin::Gap("security", "CreateWellKnownSid of kind " + std::to_string(int(type)));
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL IsValidSid(PSID pSid) {
    const SID* sid = static_cast<const SID*>(pSid);
    return sid && sid->Revision == 1 && sid->SubAuthorityCount <= 15;
}

DWORD GetLengthSid(PSID pSid) {
    if (!IsValidSid(pSid)) return 0;
    return DWORD(8 + 4 * static_cast<const SID*>(pSid)->SubAuthorityCount);
}

BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
    if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFF || dwAclRevision != ACL_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(pAcl, 0, sizeof(ACL));
    pAcl->AclRevision = BYTE(dwAclRevision);
    pAcl->AclSize = WORD(nAclLength);
    return TRUE;
}

BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
    if (!pAcl || pAcl->AclRevision != ACL_REVISION || dwAceRevision != ACL_REVISION) {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    if (!IsValidSid(pSid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    BYTE* base = reinterpret_cast<BYTE*>(pAcl);
    size_t used = sizeof(ACL);
    for (WORD i = 0; i < pAcl->AceCount; ++i)
        used += reinterpret_cast<const ACE_HEADER*>(base + used)->AceSize;
    DWORD sidLength = GetLengthSid(pSid);
    size_t aceSize = offsetof(ACCESS_ALLOWED_ACE, SidStart) + sidLength;
    if (used + aceSize > pAcl->AclSize) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        return FALSE;
    }
    ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(base + used);
    ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace->Header.AceFlags = 0;
    ace->Header.AceSize = WORD(aceSize);
    ace->Mask = AccessMask;
    std::memcpy(&ace->SidStart, pSid, sidLength);
    ++pAcl->AceCount;
    return TRUE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
    if (!pSecurityDescriptor || dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = BYTE(dwRevision);
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL) {
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    if (bDaclPresent) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = pDacl;
    } else {
        sd->Control &= WORD(~SE_DACL_PRESENT);
        sd->Dacl = nullptr;
    }
    return TRUE;
}

namespace standin {

bool ModeFromDescriptor(const void* descriptor, mode_t& mode) {
    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    if (!(sd->Control & SE_DACL_PRESENT)) return true;  // the default access stays
    if (!sd->Dacl) {
        mode = 0666;  // a null DACL: everyone
        return true;
    }
    const BYTE* base = reinterpret_cast<const BYTE*>(sd->Dacl);
    size_t at = sizeof(ACL);
    mode_t result = 0;
    for (WORD i = 0; i < sd->Dacl->AceCount; ++i) {
        const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(base + at);
        const SID* sid = reinterpret_cast<const SID*>(&ace->SidStart);
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            Gap("security", "a DACL entry other than an allowed one");
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        mode_t bits = OwnerBits(ace->Mask);
        if (SidIs(sid, kKnown[1])) {
            result |= bits;
        } else if (SidIs(sid, kKnown[0])) {
            result |= bits | (bits >> 3) | (bits >> 6);
        } else {
            Gap("security", "a DACL entry for a SID other than the owner's rights or Everyone");
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        at += ace->Header.AceSize;
    }
    mode = result;
    return true;
}

}  // namespace standin
