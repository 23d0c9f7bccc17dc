/*
 * Turns the screens Qt reports into ScreenInfo records, with ids, names, numbers and mirror flags
 * worked out by pure functions from plain descriptions. QtScreenSource::screens puts the primary
 * screen first and builds its lists in that one order, so all of them are matched by index.
 * Numbers are worked out before ids and names, because both fall back on them. Change signals from
 * the application and from each watched screen start one shared timer, whose timeout emits
 * screensChanged; that signal carries no data, so a listener has to call screens() for the new
 * state.
 */
#include "ScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QUuid>

namespace {
// Namespace of the name-based display ids; changing it would orphan every
// stored per-display setting.
const QUuid displayIdNamespace(QStringLiteral("{6f0b8f7e-3c1d-4a52-9d2e-5b7a1c0e4f31}"));

// Trims both ends and turns inner runs of whitespace into one space, so a field of blanks counts
// as empty and no newline survives, which displayId relies on for its separator.
QString clean(const QString& s)
{
    return s.simplified();
}
} // namespace

QString ScreenRules::displayId(const ScreenDescription& screen, quint32 displayNumber)
{
    const QString serial = clean(screen.serialNumber);
    const QString manufacturer = clean(screen.manufacturer);
    const QString model = clean(screen.model);
    // A serial number alone does not decide, since two makers may hand out the same one; it needs
    // a manufacturer or a model beside it.
    if (!serial.isEmpty() && (!manufacturer.isEmpty() || !model.isEmpty())) {
        // The newlines keep the fields apart: "AB" with "C" and "A" with "BC" give different
        // names. Field order and separators are part of what is hashed, so changing either changes
        // the ids as a change of namespace would.
        const QString name = manufacturer + QLatin1Char('\n') + model + QLatin1Char('\n') + serial;
        return QUuid::createUuidV5(displayIdNamespace, name).toString(QUuid::WithoutBraces).toUpper();
    }
    const QString connector = clean(screen.connector);
    if (!connector.isEmpty())
        return connector;
    // Last resort, for example "display-2"; such an id lasts only as long as the number does.
    return QStringLiteral("display-%1").arg(displayNumber);
}

QStringList ScreenRules::displayIds(const QList<ScreenDescription>& screens, const QList<quint32>& numbers)
{
    QStringList ids;
    // A screen beyond the end of numbers takes its position counted from 1.
    for (qsizetype i = 0; i < screens.size(); ++i)
        ids << displayId(screens[i], i < numbers.size() ? numbers[i] : quint32(i + 1));
    // Each round renames a whole group of equal ids. With "X" twice, on DP-1 and DP-2, the round
    // for i = 0 makes them "X-DP-1" and "X-DP-2", and the round for i = 1 finds a count of 1 and
    // moves on.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids.count(ids[i]) < 2)
            continue;
        // A copy is needed because the inner loop starts by rewriting ids[i] itself; comparing
        // with the changed entry would miss the rest of the group.
        const QString base = ids[i];
        for (qsizetype j = i; j < ids.size(); ++j) {
            if (ids[j] != base)
                continue;
            const QString connector = clean(screens[j].connector);
            const QString suffix = connector.isEmpty()
                ? QString::number(j < numbers.size() ? numbers[j] : quint32(j + 1))
                : connector;
            ids[j] = base + QLatin1Char('-') + suffix;
        }
    }
    return ids;
}

bool ScreenRules::isBuiltInConnector(const QString& connector)
{
    static const QLatin1String prefixes[] = {QLatin1String("eDP"), QLatin1String("LVDS"), QLatin1String("DSI")};
    const QString c = connector.trimmed();
    for (const QLatin1String& prefix : prefixes) {
        if (!c.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // "eDP-1", "eDP1", "LVDS" but not "eDPfoo": the prefix is followed by
        // nothing, a separator or a digit.
        if (c.size() == prefix.size())
            return true;
        // The string starts with the prefix and is not of equal length, so it is longer and this
        // index is in range.
        const QChar next = c.at(prefix.size());
        if (next.isDigit() || next == QLatin1Char('-') || next == QLatin1Char('_'))
            return true;
    }
    return false;
}

// Only exactly equal rectangles count; screens that merely overlap stay unflagged. Both partners
// get the flag, as each is compared with all the others.
QList<bool> ScreenRules::mirroredFlags(const QList<QRect>& geometries)
{
    QList<bool> flags(geometries.size(), false);
    for (qsizetype i = 0; i < geometries.size(); ++i) {
        // Empty rectangles are left out, or two screens without a usable geometry would equal each
        // other and pass for mirrors.
        if (!geometries[i].isValid())
            continue;
        for (qsizetype j = 0; j < geometries.size(); ++j) {
            if (i != j && geometries[i] == geometries[j]) {
                flags[i] = true;
                break;
            }
        }
    }
    return flags;
}

QString ScreenRules::displayName(const ScreenDescription& screen, bool builtIn, quint32 displayNumber)
{
    if (builtIn)
        return QStringLiteral("Built-in Display");
    const QString manufacturer = clean(screen.manufacturer);
    const QString model = clean(screen.model);
    if (!model.isEmpty()) {
        // Avoids naming the maker twice by looking for its first word at the start of the model:
        // "Acme Corp" with "ACME X27" gives "ACME X27", while "Acme Corp" with "X27" gives "Acme
        // Corp X27".
        if (manufacturer.isEmpty() || model.startsWith(manufacturer.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive))
            return model;
        return manufacturer + QLatin1Char(' ') + model;
    }
    const QString connector = clean(screen.connector);
    if (!connector.isEmpty())
        return connector;
    return QStringLiteral("Display %1").arg(displayNumber);
}

// DisplayNumbering

QList<quint32> DisplayNumbering::numbers(const QList<Screen>& connected)
{
    // A screen without a connector is keyed by its token in hexadecimal, so token 255 becomes
    // "@ff". The "@" is what tells these keys from connector names when old entries are removed
    // below.
    auto keyOf = [](const Screen& s) {
        const QString connector = clean(s.connector);
        return connector.isEmpty() ? QStringLiteral("@%1").arg(s.token, 0, 16) : connector;
    };
    QSet<QString> present;
    for (const Screen& s : connected)
        present.insert(keyOf(s));
    // Runs before numbers are given out, so one freed here can be reused in the same call.
    // Connector entries stay even while unplugged. The iterator moves on by hand only when nothing
    // was erased, since erase already returns the next entry.
    for (auto it = m_numbers.begin(); it != m_numbers.end();) {
        if (it.key().startsWith(QLatin1Char('@')) && !present.contains(it.key()))
            it = m_numbers.erase(it);
        else
            ++it;
    }
    QList<quint32> result;
    for (const Screen& s : connected) {
        const QString key = keyOf(s);
        auto it = m_numbers.constFind(key);
        if (it == m_numbers.constEnd()) {
            // The lowest number not taken, so a number given back is reused.
            QSet<quint32> taken;
            for (quint32 n : std::as_const(m_numbers))
                taken.insert(n);
            quint32 number = 1;
            while (taken.contains(number))
                ++number;
            // Stored at once, so the next new screen in this call sees the number as taken. If
            // DP-1 holds 1 and a gone token held 2, the first new screen gets 2 and the second 3.
            it = m_numbers.insert(key, number);
        }
        result << *it;
    }
    return result;
}

// QtScreenSource

QtScreenSource::QtScreenSource(QObject* parent) : ScreenSource(parent)
{
    // One change of screens arrives as a burst of Qt signals (added, geometry,
    // work area); listeners rebuild every panel, so they hear it once.
    m_coalesce.setSingleShot(true);
    // A zero interval fires on a later turn of the event loop, after the signals of the burst have
    // been delivered.
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &ScreenSource::screensChanged);

    // Without a QGuiApplication there is nothing to connect to, so this object must be made after
    // the application if it is to report changes.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        scheduleChange();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &QtScreenSource::scheduleChange);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QtScreenSource::scheduleChange);
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

// Must be called once per screen, or its changes go unnoticed. No counterpart is needed on
// removal, as the connections end when the QScreen is destroyed.
void QtScreenSource::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &QtScreenSource::scheduleChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &QtScreenSource::scheduleChange);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QtScreenSource::scheduleChange);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &QtScreenSource::scheduleChange);
}

void QtScreenSource::scheduleChange()
{
    // Starting a running timer restarts it, which is how several changes become one signal.
    m_coalesce.start();
}

QList<ScreenInfo> QtScreenSource::screens() const
{
    QList<QScreen*> list = QGuiApplication::screens();
    // Moves the primary screen to the front and leaves the others in Qt's order; it is null when
    // there are no screens.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        list.removeOne(primary);
        list.prepend(primary);
    }

    QList<ScreenDescription> descriptions;
    QList<DisplayNumbering::Screen> keys;
    QList<QRect> geometries;
    for (QScreen* s : list) {
        ScreenDescription d{s->name(), s->manufacturer(), s->model(), s->serialNumber(), s->geometry()};
        // The pointer serves only as a number to tell screens apart and is never followed through
        // the key.
        keys << DisplayNumbering::Screen{d.connector, quintptr(s)};
        geometries << d.geometry;
        descriptions << d;
    }
    // Updates the mutable numbering even though this method is const: a call can drop entries of
    // screens that are gone and add new ones.
    const QList<quint32> numbers = m_numbers.numbers(keys);
    const QStringList ids = ScreenRules::displayIds(descriptions, numbers);
    const QList<bool> mirrored = ScreenRules::mirroredFlags(geometries);

    QList<ScreenInfo> result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QScreen* s = list[i];
        ScreenInfo info;
        info.id = ids[i];
        info.builtIn = ScreenRules::isBuiltInConnector(descriptions[i].connector);
        info.name = ScreenRules::displayName(descriptions[i], info.builtIn, numbers[i]);
        info.displayNumber = numbers[i];
        info.frame = QRectF(s->geometry());
        info.visibleFrame = QRectF(s->availableGeometry());
        info.backingScale = s->devicePixelRatio();
        info.mirrored = mirrored[i];
        result << info;
    }
    return result;
}
