/*
 * Runs the heatmaps module against the fixture's recording service and judges it by console lines,
 * the current capture and session, and the requests that arrived. Fixture tests set the remote
 * record before Heatmaps::Initialize, then change screens, size, pause state or consent and step
 * frames until the result shows. A check that nothing was sent waits for Settled first, so an
 * empty list means no request rather than one still on its way. The two HeatmapsRecords tests need
 * no service: they pin the timestamp text, the grid arithmetic and the capture body.
 */
#include "services/heatmaps/heatmaps.h"

#include <gtest/gtest.h>

#include "app/startup/platform_modules.h"
#include "app/ui/personal_data_view.h"
#include "platform/files/json.h"
#include "platform/net/url.h"
#include "platform/render/screen.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "services/heatmaps/testing/heatmaps_fixture.h"

namespace cv {
namespace {

// A line counts once however often the fragment occurs in it, since the comparison with npos adds
// 0 or 1.
int LinesWith(const ScopedConsoleCapture& console, const std::string& fragment) {
  int count = 0;
  for (const auto& line : console.Lines()) count += line.text.find(fragment) != std::string::npos;
  return count;
}

TEST_F(HeatmapsTest, DisabledRecordCreatesNothing) {
  SetRemoteRecord(R"({"Enable":false})");
  Heatmaps::Initialize();
  EXPECT_TRUE(console->Contains("Heatmaps is disabled on RemoteConfig"));
  EXPECT_EQ(FindGameObject("Vosk.Heatmaps"), nullptr);
  EXPECT_EQ(Heatmaps::SharedInstance(), nullptr);
  // The repeated call shows that the message is logged per call: two calls, two lines.
  EXPECT_EQ(Heatmaps::SharedInstance(), nullptr);
  EXPECT_EQ(LinesWith(*console, "You should call Heatmaps.Initialize first"), 2);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Requests("/client/game-sessions").empty());
}

TEST_F(HeatmapsTest, StartSendsOneSessionAndASecondStartChangesNothing) {
  Heatmaps::Initialize();
  Heatmaps* first = Heatmaps::SharedInstance();
  ASSERT_NE(first, nullptr);
  // Copied as text, so the comparison after the second Initialize would notice a replaced session.
  const std::string sessionId = HeatmapsGameSessionManager::CurrentSession()->id;
  Heatmaps::Initialize();
  EXPECT_TRUE(console->Contains("Heatmaps already initialized"));
  EXPECT_EQ(Heatmaps::SharedInstance(), first);
  EXPECT_EQ(HeatmapsGameSessionManager::CurrentSession()->id, sessionId);

  ASSERT_TRUE(AwaitRequests("/client/game-sessions", 1));
  // AwaitRequests returns once the service has recorded the request, which is before the client
  // has handled the answer. The flag and the success line need this second wait.
  ASSERT_TRUE(Pump([] { return HeatmapsGameSessionManager::CurrentSession()->IsSynced; }));
  EXPECT_TRUE(console->Contains("Game session synced successfully"));
  const ServiceRequest sent = Requests("/client/game-sessions")[0];
  // Basic authorization is the Base64 form of user:password, here the pair the fixture registers
  // in HeatmapsData.
  EXPECT_EQ(sent.authorization, "Basic " + Base64Encode("heat-user:heat-secret"));
  // Members in the service's order, no white space.
  const std::string prefix = "{\"IsSynced\":false,\"id\":\"" + sessionId +
                             "\",\"created_at\":\"2026-03-01T12:00:00Z\",\"game_id\":\"example\",\"app_version\":\"";
  // Only the start is compared as text, because the version value and the members after it depend
  // on the build and the device. IsSynced is false in the body since it is written before the
  // service has answered.
  EXPECT_EQ(sent.body.substr(0, prefix.size()), prefix);
  const OrderedJson body = OrderedJson::parse(sent.body);
  std::vector<std::string> keys;
  for (const auto& item : body.items()) keys.push_back(item.key());
  // The vector comparison covers order as well as names, so a reordered, added or missing member
  // fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"IsSynced", "id", "created_at", "game_id", "app_version",
                                            "is_first_session", "os", "device"}));
  EXPECT_TRUE(body["is_first_session"].is_boolean());
  // The id has the text form of a version 4 UUID: 32 hex digits plus 4 hyphens make 36 characters,
  // and index 14 (8 + 1 + 4 + 1) is the first digit of the third group, which holds the version.
  EXPECT_EQ(sessionId.size(), 36u);
  EXPECT_EQ(sessionId[14], '4');
  // The password may travel in the header but must not show up in the log.
  EXPECT_FALSE(console->Contains("heat-secret"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Requests("/client/game-sessions").size(), 1u);
}

TEST(HeatmapsRecords, TimestampsAndGridCells) {
  EXPECT_EQ(HeatmapsTimestamp(DateTime(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc)), "2026-03-01T12:00:00Z");
  // A tick is 100 ns, so 1,234,500 ticks are 0.1234500 s. The trailing zeros are dropped to give
  // .12345, and a whole second, as above, has no fraction at all.
  EXPECT_EQ(HeatmapsTimestamp(DateTime(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc).AddTicks(1'234'500)),
            "2026-03-01T12:00:00.12345Z");

  // With 5.0f the grid is 5 percent of each side, one cell per 20 pixels: 1280 / 20 = 64 and 720 /
  // 20 = 36.
  Capture wide("s", "Hub", 1280, 720, 5.0f);
  EXPECT_EQ(wide.low_res_width, 64);
  EXPECT_EQ(wide.low_res_height, 36);
  // The last pixel must fall in the last cell, not one past it: 1279 / 20 = 63.95 gives 63 and 719
  // / 20 = 35.95 gives 35.
  wide.AddPoint({1279, 719}, PointType::Responsive);
  EXPECT_EQ(wide.Count(PointType::Responsive, {63, 35}), 1);
  Capture tall("s", "Hub", 1080, 2400, 5.0f);
  EXPECT_EQ(tall.low_res_width, 54);
  EXPECT_EQ(tall.low_res_height, 120);
  // The same edge on an upright screen: 1079 / 20 gives 53 and 2399 / 20 gives 119.
  tall.AddPoint({1079, 2399}, PointType::Unresponsive);
  EXPECT_EQ(tall.Count(PointType::Unresponsive, {53, 119}), 1);
}

TEST(HeatmapsRecords, CaptureBodyAsTheServiceReadsIt) {
  Capture capture("session-1", "HangarScene", 1280, 720, 5.0f);
  // The points member is a string that itself holds JSON, not a nested object, and without points
  // that string is "{}".
  EXPECT_EQ(capture.ToJson(),
            R"({"game_session_id":"session-1","screen":"HangarScene","width":1280,"height":720,)"
            R"("low_res_width":64,"low_res_height":36,"points":"{}"})");
  // Cells come from dividing by 20 and dropping the fraction, so x from 60 to 79 and y from 140 to
  // 159 share one cell and raise its count instead of adding an entry.
  capture.AddPoint({60, 140}, PointType::Responsive);   // cell (3, 7)
  capture.AddPoint({79, 159}, PointType::Responsive);   // cell (3, 7) again
  capture.AddPoint({0, 0}, PointType::Unresponsive);    // cell (0, 0)
  capture.AddPoint({80, 140}, PointType::Responsive);   // cell (4, 7)
  // Called for its effect on points, which is compared next; the returned text is dropped.
  capture.ToJson();
  // Key 0 groups the responsive points and key 1 the unresponsive ones. The text is compared
  // exactly, including the space after each group's colon.
  EXPECT_EQ(capture.points,
            R"({"0": [{"x":3,"y":7,"count":2},{"x":4,"y":7,"count":1}],"1": [{"x":0,"y":0,"count":1}]})");
  // Parsing the body undoes one level of escaping, which must give back the points text unchanged.
  EXPECT_EQ(Json::parse(capture.ToJson())["points"], capture.points);
}

TEST_F(HeatmapsTest, WithPostingOffOnlyAClosedDialogIsPosted) {
  Heatmaps::Initialize();
  Heatmaps::SharedInstance()->DisableAutoCaptures();
  ASSERT_NE(HeatmapsCaptureManager::CurrentCapture(), nullptr);
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "SceneA");

  SceneManager::LoadScene("SceneB");
  // Frames have to pass before the module has switched its capture to the loaded scene.
  Frames(2);
  ASSERT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "SceneB");
  // The "(Clone)" ending is dropped from the screen name, so copies of one panel are recorded
  // under the same screen.
  Heatmaps::SharedInstance()->MarkPanelShowed("ShopPanel(Clone)");
  ASSERT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "ShopPanel");
  HeatmapsCaptureManager::CurrentCapture()->AddPoint({10, 10}, PointType::Unresponsive);
  ASSERT_TRUE(Settled());
  // By now SceneA's and SceneB's captures have both been replaced, and neither was sent because
  // posting is off.
  EXPECT_TRUE(Requests("/client/captures").empty());

  // Closing the panel ends its capture and goes back to the screen below it on the stack. This is
  // the one step here that posts although posting is off.
  Heatmaps::SharedInstance()->MarkLastPanelClosed();
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "SceneB");
  ASSERT_TRUE(AwaitRequests("/client/captures", 1));
  const Json posted = Json::parse(Requests("/client/captures")[0].body);
  EXPECT_EQ(posted["screen"], "ShopPanel");
  EXPECT_EQ(posted["game_session_id"], HeatmapsGameSessionManager::CurrentSession()->id);
  // Pixel (10, 10) lies in cell (0, 0), and being unresponsive it appears under key 1.
  EXPECT_EQ(posted["points"], R"({"1": [{"x":0,"y":0,"count":1}]})");
  ASSERT_TRUE(Pump([&] { return console->Contains("Capture posted successfully"); }));
}

TEST_F(HeatmapsTest, ClosingAPanelWithOneScreenRecordedChangesNothing) {
  Heatmaps::Initialize();
  // Kept as a pointer: the later comparison shows that the very same capture stays open, not a new
  // one with the same screen name.
  const Capture* open = HeatmapsCaptureManager::CurrentCapture();
  Heatmaps::SharedInstance()->MarkLastPanelClosed();
  EXPECT_TRUE(console->Contains("It is necessary to have at least two scenes inside the stack."));
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture(), open);
  // The screen and dialog stacks run in parallel, one flag per name, so a refused close must leave
  // both as they were.
  EXPECT_EQ(Heatmaps::SharedInstance()->CaptureManager().ScreenStack(), (std::vector<std::string>{"SceneA"}));
  EXPECT_EQ(Heatmaps::SharedInstance()->CaptureManager().DialogStack(), (std::vector<bool>{false}));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Requests("/client/captures").empty());
}

TEST_F(HeatmapsTest, WithPostingOnEverySceneChangePostsAndStacksKeepTheLast32) {
  Heatmaps::Initialize();
  HeatmapsCaptureManager& manager = Heatmaps::SharedInstance()->CaptureManager();
  // SceneA and 40 panels make 41 entries. Keeping the last 32 drops SceneA and Panel0 to Panel7,
  // which leaves Panel8 at the front and Panel39 at the back.
  for (int i = 0; i < 40; ++i) manager.MarkPanelShowed("Panel" + std::to_string(i));
  EXPECT_EQ(manager.ScreenStack().size(), 32u);
  EXPECT_EQ(manager.DialogStack().size(), 32u);
  EXPECT_EQ(manager.ScreenStack().front(), "Panel8");
  EXPECT_EQ(manager.ScreenStack().back(), "Panel39");
  ASSERT_TRUE(AwaitRequests("/client/captures", 40));  // SceneA's and every panel's but the open one
}

TEST_F(HeatmapsTest, SizeChangeRestartsTheCapture) {
  Heatmaps::Initialize();
  Heatmaps::SharedInstance()->DisableAutoCaptures();
  Frames(1);
  Screen::SetResolution(720, 1280);
  // The new size takes effect on a frame, not inside SetResolution, so the capture is looked at
  // only after this step.
  Frames(1);
  ASSERT_NE(HeatmapsCaptureManager::CurrentCapture(), nullptr);
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "SceneA");
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->width, 720);
  // The turned screen is 1280 high, and 1280 / 20 = 64 cells.
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->low_res_height, 64);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Requests("/client/captures").empty());  // a plain screen, posting off

  Heatmaps::SharedInstance()->EnableAutoCaptures();
  Screen::SetResolution(1280, 720);
  Frames(1);
  ASSERT_TRUE(AwaitRequests("/client/captures", 1));
  // The posted capture is the one the second size change closed, so it carries the old width of
  // 720 and not the new 1280.
  EXPECT_EQ(Json::parse(Requests("/client/captures")[0].body)["width"], 720);
}

TEST_F(HeatmapsTest, PausedCapturesTakeNoPointsAndOpenNone) {
  Heatmaps::Initialize();
  Heatmaps& heatmaps = *Heatmaps::SharedInstance();
  heatmaps.PauseCaptures();
  // A second pause changes nothing and only logs.
  heatmaps.PauseCaptures();
  EXPECT_TRUE(console->Contains("Captures has already paused."));
  heatmaps.CaptureManager().AddResponsivePoint({5, 5});
  // The capture opened before the pause stays current but ignores the point; pixel (5, 5) would
  // have counted in cell (0, 0).
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->Count(PointType::Responsive, {0, 0}), 0);
  heatmaps.MarkPanelShowed("Shop");
  // A screen change during the pause ends the old capture and opens no new one, yet the screen is
  // remembered: resuming opens a capture for "Shop".
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture(), nullptr);
  heatmaps.CaptureManager().AddResponsivePoint({5, 5});
  // The pause has to be tested before the missing capture, otherwise each touch during a pause
  // would log this message.
  EXPECT_FALSE(console->Contains("Capture is null when trying to add point."));
  heatmaps.ResumeCaptures();
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->screen, "Shop");
  heatmaps.ResumeCaptures();
  EXPECT_TRUE(console->Contains("Captures has already resumed."));
}

TEST_F(HeatmapsTest, ScreenshotOfTheCaptureReachesTheUploadAddress) {
  // Drawing, consent and the short delay are all in place before Initialize, because the first
  // screen's screenshot is started from there.
  ScreenCapture::SetDrawing(true);
  ResolveConsent(ConsentStatus::ConsentGranted);
  SetRemoteRecord(R"({"ScreenshotDelaySecs":0.1})");
  Heatmaps::Initialize();
  ASSERT_TRUE(AwaitRequests("/client/screenshots/presigned-url", 1));
  const ServiceRequest asked = Requests("/client/screenshots/presigned-url")[0];
  // The version value depends on the build, so the query is checked in two pieces around it.
  EXPECT_NE(asked.query.find("gameId=example&version="), std::string::npos) << asked.query;
  EXPECT_NE(asked.query.find("&screen=SceneA&width=1280&height=720"), std::string::npos) << asked.query;
  // The upload address is requested first and the picture taken after it. The test then plays the
  // renderer and hands over the frame itself.
  ASSERT_TRUE(Pump([] { return ScreenCapture::HasPending(); }));
  // The frame has the capture's own size; one of another size is not uploaded, as the next test
  // shows.
  auto frame = std::make_shared<Texture2D>(1280, 720, true);
  frame->SetPixels32(std::vector<Color32>(1280 * 720, Color32{10, 20, 30, 255}));
  ScreenCapture::Complete(frame);
  ASSERT_TRUE(AwaitRequests("/upload/shot.jpg", 1));
  const ServiceRequest put = Requests("/upload/shot.jpg")[0];
  EXPECT_EQ(put.method, "PUT");
  // The upload address carries its own signature in the query, so the service's credentials must
  // not be sent along with the picture.
  EXPECT_TRUE(put.authorization.empty());
  ASSERT_GE(put.body.size(), 2u);
  // A JPEG file begins with the bytes FF D8. The cast is needed because a plain char may be
  // signed, and FF would then compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(put.body[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(put.body[1]), 0xD8);
  ASSERT_TRUE(Pump([&] { return console->Contains("Put screenshot complete!"); }));
}

TEST_F(HeatmapsTest, NoScreenshotOfAnotherSizePersonalDataOrWithoutConsent) {
  ScreenCapture::SetDrawing(true);
  SetRemoteRecord(R"({"ScreenshotDelaySecs":0.05})");
  // No consent yet: no upload address is even asked for.
  Heatmaps::Initialize();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Requests("/client/screenshots/presigned-url").empty());

  // With consent given, the next screen gets as far as a pending picture, so what stops the upload
  // below is the size alone.
  ResolveConsent(ConsentStatus::ConsentGranted);
  ASSERT_EQ(ConsentHelper::Status(), ConsentStatus::ConsentGranted);
  Heatmaps::SharedInstance()->MarkPanelShowed("Profile");
  ASSERT_TRUE(Pump([] { return ScreenCapture::HasPending(); }));
  ScreenCapture::Complete(std::make_shared<Texture2D>(720, 1280, true));  // the screen turned meanwhile
  // The frames let the module take in the picture and begin an upload if it were going to, before
  // Settled looks for requests in flight.
  Frames(5);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Requests("/upload/shot.jpg").empty());

  GameObject::Create("ProfileView")->AddComponent<PersonalDataView>();
  Heatmaps::SharedInstance()->MarkPanelShowed("Chat");
  // The address is still requested for the second time while personal data is on show, so the
  // refusal comes later, when the picture would be taken.
  ASSERT_TRUE(AwaitRequests("/client/screenshots/presigned-url", 2));
  ASSERT_TRUE(Settled());
  // 30 frames are half a second, ten times the 0.05 s delay, so a picture that was going to be
  // taken would be pending by now.
  Frames(30);
  EXPECT_FALSE(ScreenCapture::HasPending());
}

TEST_F(HeatmapsTest, ReturnAfterThirtyMinutesStartsANewSession) {
  Heatmaps::Initialize();
  ASSERT_TRUE(AwaitRequests("/client/game-sessions", 1));
  ASSERT_TRUE(Pump([] { return HeatmapsGameSessionManager::CurrentSession()->IsSynced; }));
  const std::string first = HeatmapsGameSessionManager::CurrentSession()->id;
  // The same moment as the fixture's clock, so the offsets below count from the start of the
  // session.
  const DateTime start(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);

  runtime.SetApplicationPaused(true);
  // One minute short of the limit keeps the session.
  clock->Set(start.AddTicks(29 * TimeSpan::TicksPerMinute));
  runtime.SetApplicationPaused(false);
  EXPECT_EQ(HeatmapsGameSessionManager::CurrentSession()->id, first);

  runtime.SetApplicationPaused(true);
  // Exactly 30 minutes is already enough. The clock stood at 12:29 when this pause began, so the
  // half hour is not measured from the latest pause.
  clock->Set(start.AddTicks(30 * TimeSpan::TicksPerMinute));
  runtime.SetApplicationPaused(false);
  const std::string second = HeatmapsGameSessionManager::CurrentSession()->id;
  EXPECT_NE(second, first);
  ASSERT_TRUE(AwaitRequests("/client/game-sessions", 2));
  ASSERT_TRUE(Settled());
  const auto sent = Requests("/client/game-sessions");
  ASSERT_EQ(sent.size(), 2u);  // a synced session is not sent again
  EXPECT_EQ(Json::parse(sent[1].body)["id"], second);
  EXPECT_EQ(Json::parse(sent[1].body)["created_at"], "2026-03-01T12:30:00Z");

  // Captures opened after the renewal must carry the new session's id.
  Heatmaps::SharedInstance()->MarkPanelShowed("Shop");
  EXPECT_EQ(HeatmapsCaptureManager::CurrentCapture()->game_session_id, second);
}

TEST_F(HeatmapsTest, UnreachableServiceIsWarnedAndDropped) {
  // Stopped before Initialize, so the very first session request already fails.
  server->Stop();
  Heatmaps::Initialize();
  Heatmaps::SharedInstance()->MarkPanelShowed("Shop");
  // Showing the panel closes SceneA's capture and so triggers a post. Both warnings are awaited
  // together because either may come first.
  ASSERT_TRUE(Pump([&] {
    return console->Contains("Error trying to sync session: Unable to reach the endpoint.") &&
           console->Contains("Error trying to post capture: Unable to reach the endpoint.");
  }));
  EXPECT_FALSE(HeatmapsGameSessionManager::CurrentSession()->IsSynced);
}

}  // namespace
}  // namespace cv
