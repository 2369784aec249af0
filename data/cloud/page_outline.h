#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace page_outline {

// What a page of a pull holds, found by walking its text's strings and
// brackets without reading its rows: how many rows, and the stamp of the
// last, enough to ask for the next page while this one is read.
struct Outline
{
    bool rowsText = false; // a JSON array (or the one object a server may answer with)
    qsizetype rows = 0;
    QString last; // server_at of the last row
};

// The outline of a page's body; `rowsText` false for a body that is no
// JSON array or object, or whose brackets or strings do not close.
Outline of(const QByteArray &body);

} // namespace page_outline
