#pragma once
// The wait for an online match, shown over the battle screen. It starts the
// search when made and waits, with no time-out of its own, until the backend
// pushes a match or an error, or the player cancels. A found match fills the
// shared match description and loads the match scene.
#include <memory>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/battle/matchmaking_view.h"
#include "platform/core/event.h"

namespace protos {
class MatchFoundPush;
}  // namespace protos

namespace cv {

class ViewControllerFactory;
struct MatchData;

class MatchmakingViewController : public ViewControllerImplementation<MatchmakingView> {
 public:
  static constexpr const char* kMatchScene = "MatchScene";

  MatchmakingViewController(const MatchmakingView* viewTemplate, ISceneWireframe* wireframe,
                            ViewControllerFactory* viewControllerFactory, MetagameCacheCollection cacheCollection,
                            MetagameRequestorCollection requestorCollection, MatchData* matchData);
  ~MatchmakingViewController() override;

  void StartFindMatch();
  // Starts a search and returns at once.
  void FindMatch();
  void LoadMatchScene();

  // Raised when the player cancels the wait.
  Event<> OnCanceled;
  const std::string& analyticsInteractionId() const { return analyticsInteractionId_; }

 protected:
  void Present() override;
  void Dismiss() override;

  void HandleCancel();
  void HandleHome();
  void HandleTryAgain();

 private:
  struct Search;
  enum class Outcome { Found, Failed, Cancelled };
  void Finish(Search& search, Outcome outcome, const protos::MatchFoundPush* push, const std::string& code);
  void Completed(Outcome outcome, const protos::MatchFoundPush* push);

  ISceneWireframe* wireframe_;
  ViewControllerFactory* viewControllerFactory_;
  MetagameCacheCollection cacheCollection_;
  MetagameRequestorCollection requestorCollection_;
  MatchData* matchData_;
  std::string analyticsInteractionId_;
  std::shared_ptr<Search> search_;
  EventToken cancelToken_ = 0, homeToken_ = 0, tryAgainToken_ = 0;
};

// A new random identifier in the standard hyphenated form.
std::string NewInteractionId();

}  // namespace cv
