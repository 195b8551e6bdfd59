/*
 * Keeps one remembered login in the desktop's secret service through libsecret. Each public call
 * wraps its work in an operation and queues it; the queue starts the next one only when the
 * current one calls its Finished function. The work itself runs asynchronously: a heap-allocated
 * completion travels through libsecret as user data and comes back on the GLib main context. The
 * queue has no lock, so enqueue() admits calls from the application's main thread only.
 */
#include "platform/KeychainItem.h"

#include <libsecret/secret.h>

#include <deque>
#include <memory>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include "platform/Settings.h"

namespace kvr {

namespace {

Q_LOGGING_CATEGORY(lcKeychain, "kvr.keychain", QtInfoMsg)

// Items are matched by the "generic" attribute alone, so that an item written
// under another schema name is still ours.
const SecretSchema* loginSchema() {
    // Built once and kept for the whole process, since asynchronous calls may still use the
    // pointer after the caller has returned. The zeroed rest of the attribute array ends the list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.kvr.RememberedLogin";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// libsecret may keep the table past the call (it first connects to the
// service), so the table owns copies of its strings.
GHashTable* newAttributes() {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("generic"), g_strdup(KeychainItem::identifier().toUtf8().constData()));
    return attributes;
}

// Takes over the error and frees it. The caller's pointer keeps its old value, so it may still be
// compared with null but no longer followed.
void logError(const char* operation, GError* error) {
    qCInfo(lcKeychain) << operation << "failed:" << (error ? error->message : "unknown error");
    g_clear_error(&error);
}

// --- One FIFO queue, so that operations take effect in call order ---------

using Finished = std::function<void()>;
using Operation = std::function<void(Finished)>;

struct OperationQueue {
    std::deque<Operation> pending;
    bool running = false;
};

OperationQueue& operations() {
    static OperationQueue queue;
    return queue;
}

void runNext() {
    OperationQueue& queue = operations();
    if (queue.running || queue.pending.empty())
        return;
    // Stays set until the operation calls its Finished function, which may be long after this
    // function returns. An operation that misses that call on some path stops everything queued
    // behind it.
    queue.running = true;
    // Taken off the queue before it runs, because an operation that finishes at once comes
    // straight back into runNext().
    Operation operation = std::move(queue.pending.front());
    queue.pending.pop_front();
    operation([] {
        operations().running = false;
        runNext();
    });
}

// libsecret completes its asynchronous calls on the GLib main context of the
// calling thread. Qt's GLib-based dispatcher runs that context on the main
// thread; without it (QT_NO_GLIB) the completions would never arrive, so the
// keychain is treated as unavailable rather than left waiting forever.
bool glibContextRuns() {
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    // Matching by class name also accepts subclasses of the GLib dispatcher.
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

void enqueue(const char* name, Operation operation, const Finished& unavailable) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qCWarning(lcKeychain) << name << "called without an application or off the main thread; ignored";
        // Neither the operation nor the unavailable handler runs in this case, so the caller's
        // callback is not called.
        return;
    }
    if (!glibContextRuns()) {
        qCWarning(lcKeychain) << name << "skipped: the event dispatcher does not run the GLib main context";
        operation = [unavailable](const Finished& finished) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [unavailable, finished] {
                    unavailable();
                    finished();
                },
                Qt::QueuedConnection);
        };
    }
    operations().pending.push_back(std::move(operation));
    runNext();
}

// --- Bridging GLib callbacks to std::function -----------------------------

using Completion = std::function<void(GAsyncResult*)>;

void complete(GObject*, GAsyncResult* result, gpointer data) {
    // Takes ownership back from the user data, so the completion and all it captured are freed
    // after this one call.
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    (*completion)(result);
}

// Lives on the heap because the asynchronous call outlasts the caller's stack frame. Each result
// must go to exactly one call that ends in complete(), which deletes it.
gpointer completion(Completion c) {
    return new Completion(std::move(c));
}

// A missing attribute is looked up as null and becomes a null string.
QString attribute(GHashTable* attributes, const char* name) {
    return QString::fromUtf8(static_cast<const char*>(g_hash_table_lookup(attributes, name)));
}

RememberedLogin newestLogin(GList* items) {
    SecretItem* newest = nullptr;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        // Locked items are passed over because their secret cannot be read. With modification
        // times 100, 300 and 200 the second item wins; on a tie the earlier one in the list stays.
        if (!secret_item_get_locked(item)
            && (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)))
            newest = item;
    }
    RememberedLogin login;
    if (!newest)
        return login;
    // An item without a loaded secret still yields its account, with an empty password.
    if (SecretValue* value = secret_item_get_secret(newest)) {
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        login.password = QString::fromUtf8(data, qsizetype(length));
        secret_value_unref(value);
    }
    GHashTable* attributes = secret_item_get_attributes(newest);
    login.account = attribute(attributes, "account");
    g_hash_table_unref(attributes);
    return login;
}

void clearItems(std::function<void(bool)> done) {
    GHashTable* attributes = newAttributes();
    secret_service_clear(nullptr, loginSchema(), attributes, nullptr, complete,
                         completion([done = std::move(done)](GAsyncResult* result) {
                             GError* error = nullptr;
                             secret_service_clear_finish(nullptr, result, &error); // false alone: nothing to delete
                             if (error)
                                 logError("deleting the remembered login", error);
                             // Having nothing to delete counts as success, which lets storeLogin()
                             // go on when no login was remembered yet.
                             done(error == nullptr);
                         }));
    // Gives up this function's own reference; the running call holds its own for as long as it
    // needs the table.
    g_hash_table_unref(attributes);
}

// Reads the remembered login; `done` gets it (empty on any failure).
void searchLogin(std::function<void(const RememberedLogin&)> done) {
    GHashTable* attributes = newAttributes();
    // ALL is needed because the search would otherwise stop at one match and newestLogin() could
    // not compare. UNLOCK may ask the user to open the keyring, and LOAD_SECRETS fetches the
    // passwords along with the items.
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    secret_service_search(nullptr, loginSchema(), attributes, flags, nullptr, complete,
                          completion([done = std::move(done)](GAsyncResult* result) {
                              GError* error = nullptr;
                              GList* items = secret_service_search_finish(nullptr, result, &error);
                              RememberedLogin login;
                              if (error)
                                  logError("reading the remembered login", error);
                              else
                                  login = newestLogin(items);
                              // The login holds copies by now, so the items can go. After an error
                              // the list is null, which is accepted here.
                              g_list_free_full(items, g_object_unref);
                              done(login);
                          }));
    g_hash_table_unref(attributes);
}

// Replaces whatever is remembered with this login.
void storeLogin(const QString& account, const QString& password, std::function<void(bool)> done) {
    // Storing replaces only an item with the same attributes, so a login for another account would
    // otherwise remain beside the new one. If clearing fails nothing is written; if storing fails
    // after clearing, no login is remembered.
    clearItems([account, password, done = std::move(done)](bool cleared) {
        if (!cleared) {
            done(false);
            return;
        }
        GHashTable* attributes = newAttributes();
        g_hash_table_insert(attributes, g_strdup("service"), g_strdup(KeychainItem::kService));
        g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account.toUtf8().constData()));
        const QByteArray secret = password.toUtf8();
        // The value copies the bytes, so the local array may go out of scope while the store is
        // still running.
        SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
        secret_service_store(nullptr, loginSchema(), attributes, SECRET_COLLECTION_DEFAULT, "kvr remembered login",
                             value, nullptr, complete, completion([done](GAsyncResult* result) {
                                 GError* error = nullptr;
                                 const bool stored = secret_service_store_finish(nullptr, result, &error);
                                 if (error)
                                     logError("saving the remembered login", error);
                                 done(stored && !error);
                             }));
        secret_value_unref(value);
        g_hash_table_unref(attributes);
    });
}

} // namespace

// Read from the settings on each use. Items saved under one identifier are not found after it
// changes, since this is the attribute they are matched by.
QString KeychainItem::identifier() {
    const QString configured = Settings::value(QString::fromLatin1(Settings::KeychainIdentifier));
    return configured.isEmpty() ? QString::fromLatin1(kIdentifier) : configured;
}

void KeychainItem::read(QObject* context, std::function<void(const RememberedLogin&)> done) {
    const bool hasContext = context != nullptr;
    // The guard is null both when no context was given and when the context has been destroyed.
    // hasContext tells them apart: without a context the result is delivered, with a destroyed one
    // it is dropped.
    auto deliver = [hasContext, guard = QPointer<QObject>(context),
                    done = std::move(done)](const RememberedLogin& login) {
        if (done && (!hasContext || guard))
            done(login);
    };
    enqueue(
        "read",
        [deliver](const Finished& finished) {
            searchLogin([deliver, finished](const RememberedLogin& login) {
                // The callback runs before the queue is released, so a save() made inside it only
                // joins the queue and starts after finished().
                deliver(login);
                finished();
            });
        },
        [deliver] { deliver({}); });
}

void KeychainItem::save(const QString& account, const QString& password, std::function<void(bool)> done) {
    auto report = [done = std::move(done)](bool ok) {
        if (done)
            done(ok);
    };
    enqueue(
        "save",
        [account, password, report](const Finished& finished) {
            storeLogin(account, password, [report, finished](bool ok) {
                report(ok);
                finished();
            });
        },
        [report] { report(false); });
}

void KeychainItem::reset(std::function<void(bool)> done) {
    auto report = [done = std::move(done)](bool ok) {
        if (done)
            done(ok);
    };
    enqueue(
        "reset",
        [report](const Finished& finished) {
            clearItems([report, finished](bool ok) {
                report(ok);
                finished();
            });
        },
        [report] { report(false); });
}

// Search and store form a single queue entry, so no other save() or reset() from this process can
// come between the check and the write. It calls storeLogin() directly, because waiting for a
// queued save() from inside an operation would never end.
void KeychainItem::updatePassword(const QString& account, const QString& password, std::function<void(bool)> done) {
    auto report = [done = std::move(done)](bool changed) {
        if (done)
            done(changed);
    };
    enqueue(
        "update",
        [account, password, report](const Finished& finished) {
            searchLogin([account, password, report, finished](const RememberedLogin& login) {
                // A failed or empty search returns a login with an empty account, which would
                // equal an empty argument; the first test keeps that from counting as a match.
                if (account.isEmpty() || login.account != account) {
                    report(false);
                    finished();
                    return;
                }
                storeLogin(account, password, [report, finished](bool ok) {
                    report(ok);
                    finished();
                });
            });
        },
        [report] { report(false); });
}

} // namespace kvr
