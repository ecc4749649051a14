// The update manifest left for the updater, the installed product's version file, and the
// one rule by which two version texts are compared.
#pragma once

#include <afx.h>

#include <string>

struct UpdateManifest {
    CString url;
    CString newver;
    CString hash;
    int nSize = 0;
    int interactive = 1;
    CString whatnew;
    CString apppath;
};

// Fills `manifest` from the manifest's narrow text (system ANSI code page). False on a syntax
// error (nesting too deep for the reader included), a top level that is not an object, or a key
// of the wrong type; the record may then hold some of the values already read.
bool ParseManifest(const std::string& text, UpdateManifest& manifest);

// "InnerVersion" of section "DEFAULT" in GetInstallDir() + "config\version.sys", read afresh;
// empty when the file, section or key is missing; at most 63 characters.
CString GetInstalledVersion();

// The version text with every "." removed, read as a 64-bit decimal integer the way the C
// run-time reads one (leading blanks, a sign, digits up to the first other character; none give
// 0; saturated beyond the 64-bit range).
long long VersionNumber(const CString& version);

// The version text with every "." removed, kept as text: the backup folder's suffix.
CString BackupSuffix(const CString& version);
