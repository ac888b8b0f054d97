#pragma once
// The marker structure of a JPEG file, read without decoding it: whether its
// frame is progressive (the decoder then holds every coefficient of the
// whole picture, however much the output is reduced) and whether the file
// reaches its end-of-image marker (a file cut short does not; the decoder
// would fill the missing part with grey and call it a picture).

class QIODevice;

namespace lk {

struct JpegStructure {
    bool frame = false;        // a frame header was found
    bool progressive = false;  // the frame is progressive
    bool complete = false;     // every scan ends and the end-of-image marker follows
};

// Walks the file's markers from its start, reading it in blocks. With
// throughScans false it stops at the frame header, which lies in the first
// bytes; otherwise it follows every scan to the end-of-image marker. Data
// after that marker (a camera's trailer) is not looked at. The file's
// position is left where the walk stopped.
JpegStructure readJpegStructure(QIODevice& file, bool throughScans);

}  // namespace lk
