#pragma once
// Lays a report out into a Document, page by page. Generation can be driven in steps (one
// data row at a time), so a viewer shows the first page at once and lays out the rest
// while the user looks at it; every page is laid out exactly once.

#include "platform/report/document.h"
#include "platform/report/report.h"

#include <memory>

namespace platform::report {

class Generator {
public:
    explicit Generator(Report& report);
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // One unit of work (the start, one data row, the end). False once everything is laid out.
    bool step();
    // Steps until `pages` pages are complete or the report has ended.
    void runUntil(int pages);
    void run();

    bool finished() const;
    // Pages that are fully laid out (the page under construction is not counted).
    int completedPages() const;
    Document& document();
    const Document& document() const;
    std::shared_ptr<Document> sharedDocument() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform::report
