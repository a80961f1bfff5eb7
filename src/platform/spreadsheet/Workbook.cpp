#include "Workbook.h"

#include "Application.h"
#include "ApplicationError.h"
#include "runtime/AtomicFile.h"
#include "biff8/WorkbookStream.h"
#include "cfb/CompoundFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace quarnel::spreadsheet {

Worksheet Workbook::worksheets(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > book_->sheets.size())
        throw subscriptOutOfRange();
    return Worksheet(*book_, static_cast<std::size_t>(index - 1));
}

void Workbook::saveAs(const std::string& filename) const {
    biff8::StreamLayout layout = biff8::layOut(*book_);
    AtomicFile file(filename);
    cfb::beginCompoundFile(file, u"Workbook", layout.size);
    biff8::RecordStream stream(file);
    biff8::writeWorkbookStream(stream, *book_, layout);
    cfb::endCompoundFile(file, u"Workbook", layout.size);
    file.commit();
}

void Workbook::close() const {
    auto& books = app_->books_;
    auto it =
        std::find_if(books.begin(), books.end(), [&](const auto& b) { return b.get() == book_; });
    if (it == books.end()) throw noObject();
    books.erase(it);
}

Workbook Workbooks::add() const {
    auto book = std::make_unique<biff8::WorkbookData>();
    book->sheets.emplace_back(book->rowFile, "Tabelle1");
    app_->books_.push_back(std::move(book));
    return Workbook(*app_, *app_->books_.back());
}

void Workbooks::open(const std::string& filename) const {
    struct stat st {};
    if (::stat(filename.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw applicationError();
    if (app_->visible_ && app_->opener_) app_->opener_(filename);
}

std::size_t Workbooks::count() const {
    return app_->books_.size();
}

} // namespace quarnel::spreadsheet
