#pragma once

// Which file a path names, whatever its name: a file moved elsewhere keeps its identity, and a new file
// put at the path has another. A program that keeps a file open across time compares the two to learn
// whether the path still names the file it holds.

#include <QString>
#include <QtGlobal>

#include <optional>

struct TFileIdentity {
    quint64 Volume = 0; // the device or volume that holds the file
    quint64 Index = 0;  // the file's number on it (the inode on Unix)

    friend bool operator==(const TFileIdentity &, const TFileIdentity &) = default;
};

// The identity of the file at the path; nothing when no file is there, or on a system that cannot tell.
std::optional<TFileIdentity> FileIdentity(const QString &path);
