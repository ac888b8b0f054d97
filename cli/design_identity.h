#pragma once
// What identifies a design's page picture without decoding it, for keeping
// the dots a ZPL run draws of it (design_dots_cache.h): how the page is made
// from the file, a digest of the file's whole content, and the page
// picture's size, read from the file's header alone.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

struct DesignIdentity {
    QByteArray kind;    // how the page picture is made from the file
    QByteArray digest;  // BLAKE2b-256 of the file's content: a cryptographic hash six times as fast as SHA-256 here
    QSize canvas;       // the page picture's size
};

// A picture file placed on its page by the import (loadDesignPicture).
// None when its header cannot be read.
std::optional<DesignIdentity> pictureDesignIdentity(const QString& path);
// A mark's embedded page picture, written as the file `path` and loaded
// from it as it is (loadSheetPicture). None when its header cannot be read.
std::optional<DesignIdentity> pagePictureIdentity(const QString& path);

// The digest of a file's content as the identity takes it; empty when it
// cannot be read.
QByteArray designDigest(const QString& path);
