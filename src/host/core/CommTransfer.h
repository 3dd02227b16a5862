#pragma once

#include "host/core/CommSettings.h"
#include "toolkit/core/Outcome.h"
#include "toolkit/core/Progress.h"

#include <QString>

namespace brl {

class TCommLog;

// The transfers themselves, over libcurl, for one connection entry and its password. Each
// call connects, logs on, does its one thing and disconnects, writing its lines to the log.
// They may run on a worker thread. A dead or silent host ends them within the entry's
// timeouts; a progress that answers false stops them (within about a second), logs
// "cancelled" and throws Cancelled, leaving no partial file behind locally.
struct TCommAccount {
    TCommSettings settings;
    QString password;
};

// The entries of the entry's remote folder as lines "name|type\n" (type "f" for a file, "d"
// for a folder), or "name|f|size\n" when the host gave the file's size, asked with MLSD and, when the host refuses that, with NLST (whose names are
// all taken as files, the one thing NLST lists for sure). Names that could not be carried in
// such a line or that a path could be made of ("/", "|", control characters, "." and "..")
// are left out. A listing longer than MaxListingBytes fails rather than fill memory.
Outcome commList(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                 QString& listing);
inline constexpr qint64 MaxListingBytes = 1024 * 1024;

// The most a fetch takes unless told otherwise: far above any file the host sends.
inline constexpr qint64 DefaultFetchLimit = 256LL * 1024 * 1024;
// What a fetch leaves free on the disk that holds the tables, beyond the file itself.
inline constexpr qint64 DataDiskMargin = 64LL * 1024 * 1024;

// What a fetch may take and what it must come to.
struct FetchLimits {
    qint64 maxBytes = DefaultFetchLimit; // more than this is stopped and thrown away
    qint64 listedSize = -1;              // the size the listing gave; -1 when it gave none
    qint64 diskMargin = DataDiskMargin;  // free space the local disk keeps after the file
};

// Fetches the host's file remoteName (a plain name from the listing) of the remote folder into
// localPath. The file arrives under a temporary name beside localPath and takes that name
// only once complete; an existing local file is replaced only when `replace` is set, and
// otherwise stays untouched and the fetch fails. A file bigger than the limit, one that would
// leave less than the margin free on the local disk, and one whose size differs from what the
// listing or the host's SIZE answer said (a host that closed the data connection early) fail,
// and nothing of them is kept.
Outcome commGet(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                const QString& remoteName, const QString& localPath, bool replace,
                const FetchLimits& limits = {});

// Sends localPath as remotePath (relative to the remote folder; "Shipped/BRINVShip" makes
// the folder Shipped when missing). The host receives it under a temporary name (a dot, the
// name, ".part") that is renamed to remotePath once complete, so the host never takes a
// half-sent file for a whole one. Before the rename the size the host holds is checked
// (SIZE, or the folder's listing): a host that kept less than was sent fails the send and its
// partial copy is deleted. Exactly the bytes the file held when it was opened are sent, so a
// line added meanwhile is not sent half.
Outcome commPut(const TCommAccount& account, const TCommLog& log, const Progress& progress,
                const QString& localPath, const QString& remotePath);

// Whether a name from the host may name a local file: not empty, not "." or "..", no "/" or
// "\", no control characters, at most 255 characters.
bool isPlainFileName(const QString& name);

// The host's temporary name for a file being sent: ".BRINVShip.part".
QString uploadTemporaryName(const QString& name);

} // namespace brl
