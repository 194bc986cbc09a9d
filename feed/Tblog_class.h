#pragma once

#include <QString>

namespace Tovrel {

// The blog record: the fields of the entry most recently read by a listing.
struct Tblog_class {
    QString title;
    QString link;        // the entry's web address
    QString description; // the body, HTML
    QString pubDate;
};

} // namespace Tovrel
