// The module's side of the keyring (SecretStoreModule.h): the user's keyring through the Secret
// Service with libsecret. Only the host's calls that need the keyring load it, so that a run
// that never asks it maps neither libsecret nor what it brings.
#include "SecretStoreModule.h"

#include <PlatformBase/Excerpt.h>
#include <PlatformBase/Wipe.h>

#include <libsecret/secret.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace host {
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

bool storeCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
               const std::string& code, std::string& error) {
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

bool lookupCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                std::string& code, std::string& error) {
  PlatformBase::WipeString(code);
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

bool removeCodes(const std::string& queueLabel, const std::string& generation, std::string& error) {
  if (generation.empty()) {
    error = "no generation named";
    return false;
  }
  return removeMatching(attributesOf(queueLabel, nullptr, generation), error);
}

bool listGenerations(const std::string& queueLabel, std::vector<std::string>& generations, std::string& error) {
  generations.clear();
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

// The table's entries: no exception leaves them, each failure is a result with its reason.
template <typename Call>
bool guarded(Call call, std::string& error) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (...) {
    error = "the keyring call failed";
  }
  return false;
}

bool storeEntry(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation, const std::string& code,
                std::string& error) noexcept {
  return guarded([&] { return storeCode(queueLabel, kind, generation, code, error); }, error);
}

bool lookupEntry(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation, std::string& code,
                 std::string& error) noexcept {
  bool found = guarded([&] { return lookupCode(queueLabel, kind, generation, code, error); }, error);
  if (!found) PlatformBase::WipeString(code);
  return found;
}

bool removeEntry(const std::string& queueLabel, const std::string& generation, std::string& error) noexcept {
  return guarded([&] { return removeCodes(queueLabel, generation, error); }, error);
}

bool listEntry(const std::string& queueLabel, std::vector<std::string>& generations, std::string& error) noexcept {
  return guarded([&] { return listGenerations(queueLabel, generations, error); }, error);
}

constexpr KeyringModuleEntries kEntries{kKeyringModuleVersion, storeEntry, lookupEntry, removeEntry, listEntry};

}  // namespace
}  // namespace host

// Of the type every module's entry point has (HostModule.h): the table, as a pointer to its start.
extern "C" __attribute__((visibility("default"))) const void* PDEHostKeyringModuleEntries() noexcept {
  return &host::kEntries;
}
