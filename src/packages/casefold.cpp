#include "casefold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace orvanel::packages {

QString foldCase(const QString &text)
{
    // Package paths are nearly always ASCII; folding those needs no ICU round trip.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QString folded = text;
        for (QChar &c : folded) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return folded;
    }

    // Full folding can grow a string (ß becomes ss); three times the length always suffices.
    QString folded(text.size() * 3 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                                         reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

} // namespace orvanel::packages
