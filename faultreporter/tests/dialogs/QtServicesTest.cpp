#include "DialogTestSupport.h"
#include "QtMessageSink.h"
#include "QtSaveFileChooser.h"
#include "ReporterIcon.h"
#include "platform/win32/Messages.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>

#include <cstring>

namespace
{
class QtServicesTest : public DialogTest
{
protected:
    static bool IsMessageBox(QWidget& widget) { return qobject_cast<QMessageBox*>(&widget) != nullptr; }
};
} // namespace

TEST_F(QtServicesTest, MessageBoxesOfferTheButtonsOfTheirTypeAndAnswerWithTheChosenOne)
{
    const struct
    {
        UINT type;
        std::vector<QMessageBox::StandardButton> buttons;
        // Without an MB_DEFBUTTON flag the first button is the default; MB_DEFBUTTON2 makes it
        // Cancel in the OK/Cancel box, and MB_DEFBUTTON3 makes it Ignore in the three-button box.
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
        // Differs from the default in every case but the first, so that an answer taken from the
        // default button would be noticed.
        QMessageBox::StandardButton pressed;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, {QMessageBox::Ok}, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Cancel,
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Yes,
         QMessageBox::Question,
         QMessageBox::No,
         IDNO},
        {MB_RETRYCANCEL | MB_ICONWARNING,
         {QMessageBox::Retry, QMessageBox::Cancel},
         QMessageBox::Retry,
         QMessageBox::Warning,
         QMessageBox::Cancel,
         IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON3,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         QMessageBox::Ignore,
         QMessageBox::Information,
         QMessageBox::Abort,
         IDABORT},
    };
    QtMessageSink sink;
    for (const auto& c : cases)
    {
        // Must come before the call to MessageBox below, which waits for a button. Capturing c by
        // reference works because the box is answered within the same pass.
        WhenModal(IsMessageBox,
                  [&c](QWidget& widget)
                  {
                      auto& box = static_cast<QMessageBox&>(widget);
                      // The caller passes Windows-1252 bytes: 0xE9 is e acute, in UTF-8 the bytes
                      // C3 A9.
                      EXPECT_EQ(box.windowTitle().toStdString(), "Caption \xC3\xA9") << c.type;
                      // Byte 0x80 is the euro sign in Windows-1252 but a control character in
                      // Latin-1, so this tells the two conversions apart. The tags must come
                      // through as plain characters.
                      EXPECT_EQ(box.text().toStdString(), "<b>Not bold</b> \xE2\x82\xAC") << c.type;
                      EXPECT_EQ(box.textFormat(), Qt::PlainText);
                      EXPECT_EQ(box.icon(), c.icon) << c.type;
                      // The count together with the lookups below proves the set exact: no button
                      // is missing and none is extra.
                      EXPECT_EQ(box.buttons().size(), static_cast<qsizetype>(c.buttons.size())) << c.type;
                      for (const QMessageBox::StandardButton button : c.buttons)
                          EXPECT_NE(box.button(button), nullptr) << c.type;
                      EXPECT_EQ(box.defaultButton(), box.button(c.defaultButton)) << c.type;
                      if (c.type == (MB_OK | MB_ICONERROR))
                          SavePicture(box, "message-box");
                      QTest::mouseClick(box.button(c.pressed), Qt::LeftButton);
                  });
        EXPECT_EQ(sink.MessageBox(nullptr, "<b>Not bold</b> \x80", "Caption \xE9", c.type), c.answer) << c.type;
    }
}

TEST_F(QtServicesTest, TheSaveDialogGivesThePathWithinTheCallersRoom)
{
    QtSaveFileChooser chooser;
    const std::string wanted = (m_folder.Path() / "report.txt").string();
    // The room includes the terminating zero. For a path of 20 characters the passes offer 21,
    // which just fits, and 20, which is one too few.
    for (const std::size_t room : {wanted.size() + 1, wanted.size()})
    {
        // Holds a proposed name at first; after a refused choice the test expects it unchanged,
        // not cut short or emptied.
        char path[512] = "lasterr.txt";
        OPENFILENAMEA request{};
        request.lStructSize = sizeof request;
        request.lpstrFilter = "*.txt";
        request.lpstrFile = path;
        // The chooser learns its limit from this field alone; the array itself is larger in both
        // passes.
        request.nMaxFile = static_cast<DWORD>(room);
        request.lpstrDefExt = "txt";
        request.lpstrTitle = "Save the report";
        WhenModal([](QWidget& widget) { return qobject_cast<QFileDialog*>(&widget) != nullptr; },
                  [](QWidget& widget)
                  {
                      EXPECT_EQ(widget.windowTitle().toStdString(), "Save the report");
                      // The name Qt's own file dialog gives its input field; a native system
                      // dialog would have no such child.
                      auto* name = widget.findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_NE(name, nullptr);
                      // Typed without folder or extension, yet the result must be the full path of
                      // report.txt in the test folder, the extension coming from lpstrDefExt.
                      name->setText("report");
                      QTest::keyClick(name, Qt::Key_Return);
                  });
        const bool chosen = chooser.ChooseSaveFile(request);
        EXPECT_EQ(chosen, room > wanted.size()) << room;
        EXPECT_STREQ(path, chosen ? wanted.c_str() : "lasterr.txt") << room;
    }
    // Two passes but one message: only the choice that did not fit is logged.
    ASSERT_EQ(m_sink.debug.size(), 1u);
    EXPECT_EQ(m_sink.debug[0], "GetSaveFileNameA: the chosen path is longer than the caller's room for it\n");
}

TEST_F(QtServicesTest, TheIconIsARedWarningSign)
{
    const QImage sign = ReporterIcon().pixmap(32, 32).toImage();
    // An assertion that stops the test, since the pixel positions below hold only for a 32 x 32
    // image.
    ASSERT_EQ(sign.size(), QSize(32, 32));
    // QImage::save does not create missing directories.
    std::filesystem::create_directories(FAULTREPORTER_PICTURES);
    sign.scaled(128, 128).save(FAULTREPORTER_PICTURES "/128-icon.png");
    // A point low on the left of the sign. The loose bounds allow for shading but rule out white
    // and yellow, whose green is high.
    const QColor body = sign.pixelColor(8, 26);
    EXPECT_GT(body.red(), 150);
    EXPECT_LT(body.green(), 80);
    EXPECT_EQ(sign.pixelColor(16, 14), QColor(Qt::white)) << "the exclamation mark";
    EXPECT_EQ(sign.pixelColor(1, 1).alpha(), 0) << "the corners stay clear";
}
