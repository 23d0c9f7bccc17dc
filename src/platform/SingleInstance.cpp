/*
 * Lets one copy of the application run at a time and lets a later start bring that copy forward. A
 * file lock in the data folder and a question over a local socket decide together in claim(): only
 * a copy that gets the lock and hears no answer goes on to listen. Later starts connect, send one
 * request line and leave with status 0, while the running copy checks each caller and emits
 * activationRequested. The lock is held through an open descriptor until release() or the end of
 * the process.
 */
#include "SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray activateRequest = "activate\n";
const QByteArray activateReply = "ok\n";
constexpr int requestTimeoutMs = 1000;

// The system's error text comes in the locale's encoding, hence the conversion from local 8-bit.
QString describe(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}
} // namespace

// AppInstanceLease

AppInstanceLease::Result AppInstanceLease::acquire(const QString& path, int* error)
{
    // Opening the file again would give a separate lock owner, and flock would then report our own
    // lock as held by somebody else.
    if (m_descriptor >= 0)
        return Result::Held;
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes a symbolic link at this path an error. O_CLOEXEC keeps the descriptor out
    // of programs started later, which would otherwise hold the lock on after this process ends.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = errno ? errno : EIO;
        return Result::Failed;
    }
    // LOCK_NB returns at once instead of waiting for the other copy to quit. The kernel drops the
    // lock when its descriptor closes, even after a crash, so a leftover file blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_descriptor = fd;
        return Result::Held;
    }
    // Saved first because close may overwrite errno.
    const int saved = errno;
    ::close(fd);
    // Only this error means another holder; others, such as a file system without locking, count
    // as failures.
    if (saved == EWOULDBLOCK)
        return Result::HeldElsewhere;
    if (error)
        *error = saved ? saved : EIO;
    return Result::Failed;
}

void AppInstanceLease::release()
{
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    // Makes a second release do nothing and lets acquire start afresh. The lock file itself stays
    // on disk.
    m_descriptor = -1;
}

// SingleInstance

std::optional<int> SingleInstance::Claim::exitStatus() const
{
    // An empty result means carry on starting; handing over to a running copy counts as success.
    switch (outcome) {
    case Outcome::Acquired: return std::nullopt;
    case Outcome::AnotherInstanceRunning: return 0;
    case Outcome::Failed: return 1;
    }
    return 1;
}

SingleInstance::SingleInstance(const AppPaths& paths, QObject* parent)
    : QObject(parent), m_dataDir(paths.dataDir()), m_runtimeDir(paths.runtimeDir())
{
}

SingleInstance::~SingleInstance()
{
    // The server closes before the lock goes, so a copy that takes the lock next is not answered
    // by this one and does not step back for it.
    if (m_server)
        m_server->close();
    m_lease.release();
}

QString SingleInstance::lockFilePath() const
{
    return m_dataDir + QStringLiteral("/instance.lock");
}

QString SingleInstance::socketPath() const
{
    return m_runtimeDir + QStringLiteral("/Zorvane-%1.socket").arg(::getuid());
}

bool SingleInstance::socketPathFits(const QString& path)
{
    // The address holds the path and its terminating zero.
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

QString SingleInstance::activationUnavailableMessage() const
{
    return QStringLiteral("Zorvane: the runtime folder %1 is too long for a local socket (%2 bytes, at most %3); "
                          "Zorvane runs, but a second start cannot bring it forward.")
        .arg(m_runtimeDir)
        .arg(QFile::encodeName(socketPath()).size())
        .arg(sizeof(sockaddr_un::sun_path) - 1);
}

QString SingleInstance::failureMessage(const QString& reason)
{
    return QStringLiteral("Zorvane could not claim its single app instance: %1").arg(reason);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_claimed)
        return {Outcome::Acquired, {}};

    // Comes before the lock because the lock file lies in this folder.
    if (const int error = makePrivatePath(m_dataDir))
        return {Outcome::Failed, failureMessage(describe(error))};

    int error = 0;
    const AppInstanceLease::Result held = m_lease.acquire(lockFilePath(), &error);
    if (held == AppInstanceLease::Result::Failed)
        return {Outcome::Failed, failureMessage(describe(error))};

    // Without a usable socket path the lock alone decides; say why a second
    // start will not bring this copy forward.
    if (!socketPathFits(socketPath()))
        std::fprintf(stderr, "%s\n", activationUnavailableMessage().toLocal8Bit().constData());

    // Asked whatever the lock said: a copy that answers on the socket runs,
    // even when it took its lock somewhere else.
    const bool other = askRunningCopyToActivate();
    // Both conditions must hold. With the lock but an answer, this copy gives the lock back and
    // leaves; without the lock it leaves even if nobody answered, as the holder may have no
    // socket.
    if (held == AppInstanceLease::Result::Held && !other) {
        m_claimed = true;
        listen();
        return {Outcome::Acquired, {}};
    }
    m_lease.release();
    return {Outcome::AnotherInstanceRunning, {}};
}

std::optional<int> SingleInstance::claimOrActivateExisting()
{
    const Claim result = claim();
    if (!result.message.isEmpty())
        std::fprintf(stderr, "%s\n", result.message.toLocal8Bit().constData());
    return result.exitStatus();
}

// Blocks the calling thread, up to 1000 ms to connect and as long again to write. The reply is not
// read, so true means the request was handed over, not acted on.
bool SingleInstance::askRunningCopyToActivate() const
{
    if (!socketPathFits(socketPath()))
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(requestTimeoutMs))
        return false;
    socket.write(activateRequest);
    // The running copy may be busy; handing over the request is enough.
    const bool sent = socket.waitForBytesWritten(requestTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return sent;
}

// Failing here costs only activation: the claim stands and the lock still keeps other copies out.
void SingleInstance::listen()
{
    if (!socketPathFits(socketPath()))
        return;
    if (const int error = makePrivatePath(m_runtimeDir)) {
        qWarning("Single instance: no runtime folder for activation requests: %s", strerror(error));
        return;
    }
    // We hold the lock and nobody answered, so a socket file left here
    // belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qWarning("Single instance: activation requests cannot be received: %s", qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Takes all the waiting connections, since several may have queued up by the time this
        // runs.
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);

    // Only this user's own processes may bring the application forward.
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    // The kernel records these credentials, so the client cannot choose what it reports here.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }

    // A client that never finishes its request is dropped.
    QTimer::singleShot(requestTimeoutMs * 2, socket, [socket] { socket->abort(); });
    auto handle = [this, socket] {
        // A request may arrive in pieces: after "acti" this returns and the next readyRead calls
        // it again. More than the 9 bytes of "activate" and its newline without a line end cannot
        // be a request, so the connection is cut.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > activateRequest.size())
                socket->abort();
            return;
        }
        // Reading is capped one byte past the request, so a longer line comes back cut short and
        // does not match.
        const QByteArray line = socket->readLine(activateRequest.size() + 1);
        if (line == activateRequest) {
            socket->write(activateReply);
            emit activationRequested();
        }
        // Pending output, such as the reply, is written before the socket closes; the disconnected
        // signal then deletes it.
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    // Data that came in before readyRead was connected raises no new signal, so it is handled by
    // hand.
    if (socket->bytesAvailable() > 0)
        handle();
}
