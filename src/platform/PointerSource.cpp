#include "PointerSource.h"

#include <QCursor>

QPointF CursorPointerSource::position() const
{
    return QPointF(QCursor::pos());
}
