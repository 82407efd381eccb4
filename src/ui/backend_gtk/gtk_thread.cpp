#include "ui/backend_gtk/gtk_thread.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace orveka::ui::gtk {
namespace {

gboolean runTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

GtkThread* GtkThread::instance() {
  static std::mutex mutex;
  static GtkThread* running = nullptr;
  const std::lock_guard lock(mutex);
  if (running == nullptr) {
    auto candidate = std::unique_ptr<GtkThread>(new GtkThread());
    if (candidate->start()) running = candidate.release();
  }
  return running;
}

bool GtkThread::start() {
  std::promise<bool> started;
  std::future<bool> result = started.get_future();
  std::thread thread([this, &started] {
    // GTK's events come through GLib's default main context. A program that already runs that
    // context (a GTK program of its own) would have to run our widget tasks too, and could not
    // while one of its threads waits in our modal loop: it gets no windows from us. Once ours,
    // the context stays ours for the life of the process.
    if (g_main_context_acquire(g_main_context_default()) == FALSE) {
      started.set_value(false);
      return;
    }
    // GTK must not change the locale of the program that loaded us (said once: a second time,
    // after a failed start, GTK would warn).
    static bool localeKept = false;
    if (!localeKept) gtk_disable_setlocale();
    localeKept = true;
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
      g_main_context_release(g_main_context_default());
      started.set_value(false);
      return;
    }
    id_ = std::this_thread::get_id();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    started.set_value(true);
    g_main_loop_run(loop);
  });
  const bool ok = result.get();
  if (ok) {
    thread.detach();
  } else {
    thread.join();
  }
  return ok;
}

void GtkThread::post(std::function<void()> task) {
  // Always queued as a source of its own (g_main_context_invoke could run it right here on a
  // thread that happens to acquire the context).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runTask, new std::function<void()>(std::move(task)), deleteTask);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void GtkThread::call(const std::function<void()>& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  post([&] {
    task();
    const std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

}  // namespace orveka::ui::gtk
