#pragma once
// The window's import request: what the import command hands to its worker
// (a copy, taken as the worker starts), and the page picture the last import
// made, set by the window when the worker's done message brings it.

#include <QString>

struct ImportRequestRecord {
    QString imagePath;        // picture to import
    QString documentPath;     // document to import
    int converter = 0;        // 0: "MS Office", 1: "WPS"
    QString pagePicturePath;  // the page picture the last import made
};

// Written and read on the user-interface thread only.

extern ImportRequestRecord ImportRequest;
