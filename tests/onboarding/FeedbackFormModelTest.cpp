/*
 * Drives a feedback form through its setters and submit(), over an HTTP client held in memory, and
 * checks what the form shows and what it sends. Each test builds its own Form. A request stays
 * pending until answer() replies to it, so the state between sending and replying can be
 * inspected. Slots ending in _data fill the rows that the slot of the same name fetches.
 */
#include "AppLog.h"
#include "AppPaths.h"
#include "Clock.h"
#include "FeedbackFormModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Form {
    // The order of these members matters: later ones take earlier ones as constructor arguments,
    // and destruction runs in reverse, so the form goes before the service and the service before
    // the client and the log.
    QTemporaryDir dir;
    FixedAppPaths paths{dir.path()};
    ManualClock clock;
    AppLog log{paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {}};
    MemoryHttpClient http;
    FeedbackService service{http, log, [] { return QStringLiteral("Test OS"); }, {}};
    FeedbackFormModel form{service};

    QJsonObject sent(int i = -1) const
    {
        // A negative index picks the newest request. At least one must have been made, or the
        // index stays -1.
        const auto& r = http.requests();
        return QJsonDocument::fromJson(r.at(i < 0 ? r.size() - 1 : i).body).object();
    }
    void answer(int status, const QByteArray& body)
    {
        HttpResponse r;
        r.result = HttpResponse::Result::Completed;
        r.status = status;
        r.body = body;
        http.respond(r);
        // Runs whatever the reply queued, so a caller can check the form straight after.
        QCoreApplication::processEvents();
    }
};

// QString counts UTF-16 units: this one has 8 (three surrogate pairs and two joiners), the flag 4
// and the accented letter 2. A limit based on size() would fail the rows that use them.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");                         // one character
const QString accented = QStringLiteral("e\u0301");                                   // one character

} // namespace

class FeedbackFormModelTest : public QObject {
    Q_OBJECT
private slots:
    void limitsCountWhatTheUserSees_data();
    void limitsCountWhatTheUserSees();
    void sendNeedsFiveTrimmedCharacters_data();
    void sendNeedsFiveTrimmedCharacters();
    void sendsTrimmedValuesOnceAtATime();
    void failureKeepsTheFieldsAndAgainClearsTheLine();
    void receiptShowsItsFirstEightCharacters_data();
    void receiptShowsItsFirstEightCharacters();
    void closedFormIgnoresTheLateResult();
};

void FeedbackFormModelTest::limitsCountWhatTheUserSees_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("5000 letters") << "message" << QString(5000, 'a') << QString(4000, 'a');
    QTest::newRow("exactly 4000") << "message" << QString(4000, 'a') << QString(4000, 'a');
    // 3999 letters and the family make 4000 characters, so the "b" is the first one over the
    // limit.
    QTest::newRow("emoji sequence is one character")
        << "message" << QString(3999, 'a') + family + "b" << QString(3999, 'a') + family;
    QTest::newRow("combining marks stay with their letter")
        << "message" << accented.repeated(4001) << accented.repeated(4000);
    // Four regional indicators in a row pair up from the left: the first flag takes place 4000 and
    // the second is dropped whole.
    QTest::newRow("a sequence is never split") << "message" << QString(3999, 'a') + flag + flag << QString(3999, 'a') + flag;
    QTest::newRow("300 e-mail characters") << "email" << QString(300, 'm') << QString(254, 'm');
    QTest::newRow("e-mail with marks") << "email" << accented.repeated(255) << accented.repeated(254);
}

void FeedbackFormModelTest::limitsCountWhatTheUserSees()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Form f;
    // The string form of the signals lets one expression choose between them.
    QSignalSpy changed(&f.form, field == "message" ? SIGNAL(messageChanged()) : SIGNAL(emailChanged()));
    f.form.setProperty(field.toLatin1(), typed);
    QTEST(f.form.property(field.toLatin1()).toString(), "kept");
    // One signal even when the text was cut: the form must not announce the long text first and
    // the cut one after it.
    QCOMPARE(changed.count(), 1);
    if (field == "message") // every message row ends at the limit
        QCOMPARE(f.form.counterText(), QStringLiteral("4000/4000"));
}

void FeedbackFormModelTest::sendNeedsFiveTrimmedCharacters_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("canSend");
    QTest::addColumn<QString>("counter");
    // The counter takes the raw text, canSend() the trimmed one: 3 + 4 + 3 characters show as 10,
    // but only 4 are left after trimming.
    QTest::newRow("four letters in spaces and breaks") << " \n abcd \n " << false << "10/4000";
    QTest::newRow("a fifth letter") << " \n abcde \n " << true << "11/4000";
    QTest::newRow("only white space") << QString(40, ' ') + "\n\t" << false << "42/4000";
    QTest::newRow("five emoji sequences") << family.repeated(5) << true << "5/4000";
    // Eight UTF-16 units but four characters, so still one short.
    QTest::newRow("four accented letters") << accented.repeated(4) << false << "4/4000";
}

void FeedbackFormModelTest::sendNeedsFiveTrimmedCharacters()
{
    QFETCH(QString, message);
    Form f;
    f.form.setMessage(message);
    QTEST(f.form.canSend(), "canSend");
    QTEST(f.form.counterText(), "counter");
    f.form.submit();
    // Once sent, canSend() is false again, so submitting() is what marks an accepted row. A
    // refused row leaves both false and must make no request.
    QCOMPARE(f.http.requests().size(), f.form.canSend() || f.form.submitting() ? 1 : 0);
}

void FeedbackFormModelTest::sendsTrimmedValuesOnceAtATime()
{
    Form f;
    f.form.setCategory("design");
    f.form.setMessage("\n  The rim is off by a pixel  \n");
    f.form.setEmail("   ");
    f.form.submit();
    QVERIFY(f.form.submitting());
    QVERIFY(!f.form.canSend());
    f.form.submit();
    // The second submit() adds nothing while the first is under way. Without diagnostics the
    // request is made inside submit(), so no waiting is needed here.
    QCOMPARE(f.http.requests().size(), 1);
    const QJsonObject body = f.sent();
    QCOMPARE(body.value("category").toString(), QStringLiteral("design"));
    QCOMPARE(body.value("message").toString(), QStringLiteral("The rim is off by a pixel"));
    QVERIFY(!body.contains("email")); // only spaces: no address at all
    QVERIFY(!body.contains("macosVersion"));
    QCOMPARE(f.http.requests().first().method, QByteArray("POST"));
    QCOMPARE(f.http.requests().first().timeoutMs, 15000);
    QCOMPARE(f.http.requests().first().maxBodyBytes, 64 * 1024);
}

void FeedbackFormModelTest::failureKeepsTheFieldsAndAgainClearsTheLine()
{
    Form f;
    f.form.setMessage("Crashes on wake");
    f.form.setEmail(" me@example.com ");
    f.form.setIncludeDiagnostics(true);
    f.form.submit();
    QTRY_COMPARE(f.http.requests().size(), 1); // the system's version is read off the GUI thread
    QCOMPARE(f.sent().value("macosVersion").toString(), QStringLiteral("Test OS"));
    // Only the sent copy is trimmed; the field keeps its spaces, as checked after the failure.
    QCOMPARE(f.sent().value("email").toString(), QStringLiteral("me@example.com"));
    f.answer(500, R"({"error":"Try later"})");
    QVERIFY(!f.form.submitting());
    QCOMPARE(f.form.errorMessage(), QStringLiteral("Try later"));
    QCOMPARE(f.form.message(), QStringLiteral("Crashes on wake"));
    QCOMPARE(f.form.email(), QStringLiteral(" me@example.com "));
    QVERIFY(f.form.includeDiagnostics());

    f.form.submit();
    // The error line goes as soon as the retry starts, before there is an answer.
    QVERIFY(!f.form.hasError());
    QTRY_COMPARE(f.http.requests().size(), 2);
    f.answer(200, R"({"id":"0123456789"})");
    QVERIFY(f.form.done());
    QVERIFY(!f.form.canSend());
}

void FeedbackFormModelTest::receiptShowsItsFirstEightCharacters_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("line");
    QTest::newRow("36 characters") << QByteArray(R"({"id":"3f2a9c1e-0b7d-4e51-9a7c-1d2e3f4a5b6c"})") << "Receipt 3f2a9c1e";
    QTest::newRow("5 characters") << QByteArray(R"({"id":"ab12z"})") << "Receipt ab12z";
    // The status alone decides delivery: a 200 with an unreadable body still ends in done(), just
    // without a receipt line.
    QTest::newRow("no readable receipt") << QByteArray("ok") << "";
}

void FeedbackFormModelTest::receiptShowsItsFirstEightCharacters()
{
    QFETCH(QByteArray, reply);
    Form f;
    f.form.setMessage("Lovely waves");
    f.form.submit();
    f.answer(200, reply);
    QVERIFY(f.form.done());
    QTEST(f.form.receiptLine(), "line");
}

void FeedbackFormModelTest::closedFormIgnoresTheLateResult()
{
    Form f;
    f.form.setMessage("Sent, then closed");
    f.form.submit();
    f.form.close();
    // The spies start after close(), so signals from closing itself are not counted.
    QSignalSpy receipt(&f.form, &FeedbackFormModel::receiptChanged);
    QSignalSpy error(&f.form, &FeedbackFormModel::errorMessageChanged);
    f.answer(200, R"({"id":"abc"})");
    QCoreApplication::processEvents();
    // No request is left waiting, so the silence checked below is not for want of a reply.
    QCOMPARE(f.http.pendingCount(), 0);
    QCOMPARE(receipt.count(), 0);
    QCOMPARE(error.count(), 0);
    QVERIFY(!f.form.done());
}

QTEST_MAIN(FeedbackFormModelTest)
#include "FeedbackFormModelTest.moc"
