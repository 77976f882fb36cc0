// The native open dialog under the X server of the test run (Xvfb), answered and left open.
#include "shell/gtk/file_dialog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using quillmere::OpenDialogOptions;
using quillmere::shell::show_open_dialog;

void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The GTK dialog behind the native one (no portal in the test session).
GtkDialog* shown_dialog() {
  GtkDialog* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_DIALOG(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

class FileDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A French desktop: GTK sets the locale from the environment and gettext honours LANGUAGE
    // under any locale but C, so no French locale needs to be installed.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "fr", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "run under with-xvfb.sh";
  }
};

TEST_F(FileDialog, TitlesAreGtksOwnInTheDesktopsLanguageUnlessGiven) {
  struct Case {
    bool directory;
    std::optional<std::string> title;
    const char* shown;
  };
  const Case cases[] = {
      {false, std::nullopt, "Sélectionner un fichier"},
      {true, std::nullopt, "Sélectionner"},
      {true, "Dossier des photos", "Dossier des photos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    OpenDialogOptions options;
    options.directory = c.directory;
    options.title = c.title;
    show_open_dialog(GTK_WINDOW(window), options, [](std::vector<std::string>) {});
    settle();
    GtkDialog* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), c.shown);
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    settle();
    gtk_widget_destroy(window);
    settle();
  }
}

// A dialog the user never answers ends with its window, and its call is released with it.
TEST_F(FileDialog, AnUnansweredDialogReleasesItsCallWithTheWindow) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  auto call = std::make_shared<int>(0);
  const std::weak_ptr<int> held = call;
  bool answered = false;
  OpenDialogOptions folder;
  folder.directory = true;
  show_open_dialog(GTK_WINDOW(window), folder,
                   [call = std::move(call), &answered](std::vector<std::string>) { answered = true; });
  settle();
  ASSERT_NE(shown_dialog(), nullptr);
  EXPECT_FALSE(held.expired());

  gtk_widget_destroy(window);
  settle();
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(answered);
  EXPECT_EQ(shown_dialog(), nullptr);
}

TEST_F(FileDialog, AThrowingAnswerIsLoggedAndTheDialogCloses) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  bool answered = false;
  show_open_dialog(GTK_WINDOW(window), {}, [&answered](std::vector<std::string> paths) {
    answered = true;
    EXPECT_TRUE(paths.empty());
    throw std::runtime_error("answer broke");
  });
  settle();
  GtkDialog* dialog = shown_dialog();
  ASSERT_NE(dialog, nullptr);
  ::testing::internal::CaptureStderr();
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  settle();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered);
  EXPECT_NE(log.find("quillmere: file dialog response failed: answer broke"), std::string::npos) << log;
  EXPECT_EQ(shown_dialog(), nullptr);
  gtk_widget_destroy(window);
  settle();
}

}  // namespace
