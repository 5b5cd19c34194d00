#pragma once
// The PDF file device. Pages are written as they are handed over, so a caller that drops
// each page's display list afterwards keeps memory flat however long the report is. What
// depends on the whole document (the page count in "page N of M", the fonts, which are
// subset to the glyphs used) is written by finish(): page variables that read the page
// count are form objects the pages refer to and that are filled in there.
//
// Texts use the font files the layout measured with, embedded as TrueType, with the
// advances of the reference device, so they land where the layout put them. A text with
// characters outside the Windows Latin-1 set is drawn from Qt's glyph runs through
// glyph-indexed fonts, of its face or of the face Qt falls back on for glyphs it lacks.
//
// Where the machine has a second core (see reportThreads()), the pages after the first
// few are serialised on one worker thread and compressed and written on another while the
// caller lays out the next ones: writePage() copies what the page needs and returns,
// holding at most a few pages in the queue. A write error on a worker is thrown by the
// next writePage() or by finish().

#include "platform/report/document.h"

#include <QString>

#include <memory>

namespace platform::report {

class PdfWriter {
public:
    // Starts the file beside `fileName`; an existing file there stays untouched until
    // finish() puts the complete one in its place. Throws platform::files::WriteError
    // (a std::runtime_error) when the target is no regular file (a device, a FIFO, a
    // folder) or its folder cannot take the file.
    explicit PdfWriter(const QString& fileName);
    // Without finish() nothing is left: neither a partial file nor a changed target.
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes page `pageIndex` of `doc` as the next page of the file. The document's fonts
    // and images must stay until finish(); the page's display list may be dropped after.
    void writePage(const Document& doc, int pageIndex);
    // Writes the deferred parts and puts the file in place of the target; throws
    // std::runtime_error on a write error, leaving the previous target as it was.
    void finish(const Document& doc);
    int pagesWritten() const;

private:
    struct Impl;
    struct Worker;
    std::unique_ptr<Impl> d;
    std::unique_ptr<Worker> w;  // null while pages are written on the caller's thread
    bool threaded_ = false;
};

}  // namespace platform::report
