#include "SecretStore.h"

#include <PlatformBase/Excerpt.h>
#include <PlatformBase/Wipe.h>

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef PDE_HAVE_LIBSECRET
#include <libsecret/secret.h>

#include <algorithm>
#include <memory>
#include <utility>
#endif

namespace host {

bool SecretStoreConfigured() {
#ifdef PDE_HAVE_LIBSECRET
  // Only a bus the session names: GDBus would otherwise guess one or start one (dbus-launch).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
#else
  return false;
#endif
}

std::string NewSecretGeneration() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  std::string name;
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    name += hex;
  }
  return name;
}

#ifdef PDE_HAVE_LIBSECRET

namespace {

const SecretSchema kSchema = {"com.sarvi.pde-host.DefaultCode",
                              SECRET_SCHEMA_NONE,
                              {{"queue", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"code", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"generation", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

const char* codeName(DefaultCodeKind kind) { return kind == DefaultCodeKind::UserID ? "user-id" : "account-id"; }

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Cancellable = std::unique_ptr<GCancellable, ObjectUnref>;
using Attributes = std::unique_ptr<GHashTable, HashUnref>;
using Error = std::unique_ptr<GError, ErrorFree>;

// The attributes of an entry; the keys and values are copies the table frees.
Attributes attributesOf(const std::string& queue, const char* code, const std::string& generation) {
  Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("queue"), g_strdup(queue.c_str()));
  if (code) g_hash_table_insert(table.get(), g_strdup("code"), g_strdup(code));
  if (!generation.empty()) g_hash_table_insert(table.get(), g_strdup("generation"), g_strdup(generation.c_str()));
  return table;
}

// One asynchronous call in progress. The callback keeps its result; a call given up on (it did
// not end even after it was cancelled) is freed by its callback whenever that comes.
struct Pending {
  GAsyncResult* result = nullptr;
  bool abandoned = false;
};

void finished(GObject*, GAsyncResult* result, gpointer data) {
  Pending* pending = static_cast<Pending*>(data);
  if (pending->abandoned) {
    delete pending;
    return;
  }
  pending->result = G_ASYNC_RESULT(g_object_ref(result));
}

// The context every call runs on, the process's own: the library's proxies stay attached to
// it between calls, so it lives as long as the process.
GMainContext* callContext() {
  static GMainContext* context = g_main_context_new();
  return context;
}

gboolean cancelCall(gpointer data) {
  g_cancellable_cancel(static_cast<GCancellable*>(data));
  return G_SOURCE_REMOVE;
}

// Starts the call with start(cancellable, callback, data) and runs the context until it ends,
// for at most the store's timeout (and a little more for the cancellation to come back).
// Calls finish(result) with its result, or gives a reason when it never came.
template <typename Start, typename Finish>
bool runBounded(Start start, Finish finish, std::string& error) {
  GMainContext* context = callContext();
  g_main_context_push_thread_default(context);
  Cancellable cancellable(g_cancellable_new());
  Pending* pending = new Pending;
  start(cancellable.get(), finished, pending);

  GSource* timer = g_timeout_source_new_seconds(kSecretStoreTimeoutSeconds);
  g_source_set_callback(timer, cancelCall, cancellable.get(), nullptr);
  g_source_attach(timer, context);
  // After the cancel, the call has this long to report it before it is given up on.
  gint64 lastChance = g_get_monotonic_time() + (kSecretStoreTimeoutSeconds + 2) * G_TIME_SPAN_SECOND;
  while (!pending->result && g_get_monotonic_time() < lastChance) {
    // Wakes at least once a second, so that the last chance is seen even when nothing comes.
    GSource* tick = g_timeout_source_new_seconds(1);
    g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_pop_thread_default(context);

  if (!pending->result) {
    pending->abandoned = true;
    error = "the keyring did not answer within " + std::to_string(kSecretStoreTimeoutSeconds) + " s";
    return false;
  }
  GAsyncResult* result = pending->result;
  delete pending;
  bool ok = finish(result);
  g_object_unref(result);
  return ok;
}

// The library's reason, as outside text (it never holds a secret, but may hold anything else).
std::string reasonOf(const GError* error, const char* fallback) {
  if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
    return "the keyring did not answer within " + std::to_string(kSecretStoreTimeoutSeconds) + " s";
  return PlatformBase::Excerpt(error && error->message ? error->message : fallback);
}

}  // namespace

bool StoreDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                      const std::string& code, std::string& error) {
  if (!SecretStoreConfigured()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  Attributes attributes = attributesOf(queueLabel, codeName(kind), generation);
  std::string label = std::string("pde-host default ") + (kind == DefaultCodeKind::UserID ? "User ID" : "Account ID") +
                      " for " + queueLabel;
  return runBounded(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_password_storev(&kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), code.c_str(),
                               cancellable, callback, data);
      },
      [&](GAsyncResult* result) {
        GError* raw = nullptr;
        bool stored = secret_password_store_finish(result, &raw);
        Error failure(raw);
        if (!stored) error = "the keyring did not take the code: " + reasonOf(raw, "no reason given");
        return stored;
      },
      error);
}

bool LookupDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                       std::string& code, std::string& error) {
  PlatformBase::WipeString(code);
  if (!SecretStoreConfigured()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  Attributes attributes = attributesOf(queueLabel, codeName(kind), generation);
  return runBounded(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_password_lookupv(&kSchema, attributes.get(), cancellable, callback, data);
      },
      [&](GAsyncResult* result) {
        GError* raw = nullptr;
        // The library's non-pageable copy; secret_password_free wipes it.
        gchar* found = secret_password_lookup_nonpageable_finish(result, &raw);
        Error failure(raw);
        if (!found) {
          error = raw ? "the keyring did not give the code: " + reasonOf(raw, "no reason given")
                      : std::string("the keyring gave no such code: none is stored, or the keyring is locked");
          return false;
        }
        bool copied = true;
        try {
          code.assign(found);
        } catch (...) {
          PlatformBase::WipeString(code);
          copied = false;
          error = "out of memory";
        }
        secret_password_free(found);
        return copied;
      },
      error);
}

namespace {

// Removes every entry that has the attributes.
bool removeMatching(const Attributes& attributes, std::string& error) {
  return runBounded(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_password_clearv(&kSchema, attributes.get(), cancellable, callback, data);
      },
      [&](GAsyncResult* result) {
        GError* raw = nullptr;
        secret_password_clear_finish(result, &raw);
        Error failure(raw);
        if (raw) error = "the keyring did not remove a code: " + reasonOf(raw, "no reason given");
        return raw == nullptr;
      },
      error);
}

}  // namespace

bool RemoveDefaultCodes(const std::string& queueLabel, const std::string& generation, std::string& error) {
  if (!SecretStoreConfigured()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  if (generation.empty()) {
    error = "no generation named";
    return false;
  }
  return removeMatching(attributesOf(queueLabel, nullptr, generation), error);
}

bool ListDefaultCodeGenerations(const std::string& queueLabel, std::vector<std::string>& generations, std::string& error) {
  generations.clear();
  if (!SecretStoreConfigured()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  // Every entry of the queue, locked or not; only their attributes are read.
  Attributes attributes = attributesOf(queueLabel, nullptr, "");
  GList* items = nullptr;
  bool searched = runBounded(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_password_searchv(&kSchema, attributes.get(), SECRET_SEARCH_ALL, cancellable, callback, data);
      },
      [&](GAsyncResult* result) {
        GError* raw = nullptr;
        items = secret_password_search_finish(result, &raw);
        Error failure(raw);
        if (raw) error = "the keyring could not be searched: " + reasonOf(raw, "no reason given");
        return raw == nullptr;
      },
      error);
  if (!searched) return false;
  std::unique_ptr<GList, void (*)(GList*)> owned(items, [](GList* list) { g_list_free_full(list, g_object_unref); });
  for (GList* item = items; item; item = item->next) {
    Attributes found(secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item->data)));
    const char* generation = found ? static_cast<const char*>(g_hash_table_lookup(found.get(), "generation")) : nullptr;
    if (generation && std::find(generations.begin(), generations.end(), generation) == generations.end())
      generations.emplace_back(generation);
  }
  std::sort(generations.begin(), generations.end());
  return true;
}

bool ClearDefaultCodes(const std::string& queueLabel, const std::string& keepGeneration, std::string& error) {
  std::vector<std::string> generations;
  if (!ListDefaultCodeGenerations(queueLabel, generations, error)) return false;
  bool allCleared = true;
  for (const std::string& generation : generations)
    if (generation != keepGeneration) allCleared = RemoveDefaultCodes(queueLabel, generation, error) && allCleared;
  return allCleared;
}

#else  // no libsecret in this build: the codes always stay in the settings file

bool StoreDefaultCode(const std::string&, DefaultCodeKind, const std::string&, const std::string&, std::string& error) {
  error = "this build has no keyring support (libsecret)";
  return false;
}

bool LookupDefaultCode(const std::string&, DefaultCodeKind, const std::string&, std::string& code, std::string& error) {
  PlatformBase::WipeString(code);
  error = "this build has no keyring support (libsecret)";
  return false;
}

bool RemoveDefaultCodes(const std::string&, const std::string&, std::string& error) {
  error = "this build has no keyring support (libsecret)";
  return false;
}

bool ListDefaultCodeGenerations(const std::string&, std::vector<std::string>& generations, std::string& error) {
  generations.clear();
  error = "this build has no keyring support (libsecret)";
  return false;
}

bool ClearDefaultCodes(const std::string&, const std::string&, std::string& error) {
  error = "this build has no keyring support (libsecret)";
  return false;
}

#endif

}  // namespace host
