#pragma once
// Lays a report out into a Document, page by page. Generation can be driven in steps (one
// data row at a time), so a viewer shows the first page at once and lays out the rest
// while the user looks at it; every page is laid out exactly once.

#include "platform/report/document.h"
#include "platform/report/report.h"

#include <functional>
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
    // The whole report, read and laid out at once. The start and the first rows are laid
    // out on this thread, with both callbacks after every page; a longer report, where the
    // machine has a second core (see reportThreads()) and the pipeline names its fields,
    // then has this thread read the rows and hand them over in batches to a thread that
    // lays them out, so the two overlap. `onPage` takes each completed page, in order, on
    // the thread that lays it out (it may write and release the page, and touch nothing
    // else that this thread uses); `onProgress` runs on this thread with the pages laid
    // out so far, every few hundred rows and, once every row is read, every 50 ms until
    // the layout ends, and may throw to stop it. An exception of either side is thrown
    // here once both threads have stopped. With one core, or a run already begun with
    // step(), it is run() on this thread with both callbacks after every page.
    void runPipelined(const std::function<void(int page)>& onPage,
                      const std::function<void(int pagesLaidOut)>& onProgress);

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
