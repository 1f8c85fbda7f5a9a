// Saving the image when the disk takes fewer bytes than the file needs.
#include "app/data_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "app_fixture.h"
#include "support/scripted_frontend.h"

namespace {

class DataFileTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        machine().set_frontend(&frontend_);
        open_dump_window();
    }
    void TearDown() override
    {
        machine().set_frontend(nullptr);
        AppTest::TearDown();
    }

    test_support::ScriptedFrontend frontend_;
};

// Holds the process's file size limit low while it lives: a write past it stores only part of
// its bytes, as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved_;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(DataFileTest, ASaveThatStoresTooFewBytesIsAnErrorNotDone)
{
    read_cmos_into_image();
    std::string message;
    bool done_shown = false;
    frontend_.set_on_sleep([&](pc::Machine&) {
        if (text_at(0, 58, 4) == "Done") done_shown = true;
        if ((cell(10, 10) & 0xFF) == 0xC9 && message.empty()) {
            message = text_at(12, 11, 59);
            frontend_.queue_key(0x1C0D);
        }
    });
    frontend_.queue_key(0x1C0D);  // the default name
    {
        FileSizeLimit limit(40);
        EXPECT_EQ(save_cmos_file(4, 1), 0);
    }
    EXPECT_NE(message.find("Error, file not saved completely !"), std::string::npos) << message;
    EXPECT_FALSE(done_shown);
    EXPECT_EQ(std::filesystem::file_size(*machine().config().drives[2] / "CMOS.DAT"), 40u);
}

}  // namespace
