/*
 * Runs one matchmaking search at a time and turns its first outcome into a screen change. A push,
 * a failed request or a cancel goes through one gate in FindMatch to Finish, which reports it to
 * analytics and unsubscribes, and then to Completed, which updates the view or loads the match
 * scene. The search starts in the constructor, before Present connects the buttons. Callbacks hold
 * weak references to the search or the controller, so those that arrive after either is gone do
 * nothing.
 */
#include "hangar/battle/matchmaking_view_controller.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

#include "app/factory/view_controller_factory.h"
#include "app/log/logger.h"
#include "app/services/analytics.h"
#include "match/flow/match_data.h"
#include "match_found.pb.h"
#include "platform/scene/scene.h"

namespace cv {

// One search in flight: its three subscriptions and the controller waiting
// for it. The controller's end detaches it, so a late push finds no one.
struct MatchmakingViewController::Search {
  // Shared ownership keeps the requestor alive until its handlers have been removed from it.
  std::shared_ptr<IMetagameMatchmakingRequestor> requestor;
  // Not owned; the controller's destructor sets it to null.
  MatchmakingViewController* controller = nullptr;
  EventToken foundToken = 0, failToken = 0, cancelToken = 0;
  // The first outcome ends the search; the request's own failure may still
  // come after a push or a cancel and must change nothing.
  bool ended = false;

  // May run twice for one search, first in Finish or Dismiss and again in the destructor. Clearing
  // the tokens keeps the second run from using old ones.
  void CleanUp() {
    if (requestor) {
      requestor->OnMatchFindSuccess.Remove(foundToken);
      requestor->OnMatchFindFail.Remove(failToken);
    }
    if (controller) controller->OnCanceled.Remove(cancelToken);
    foundToken = failToken = cancelToken = 0;
  }
};

std::string NewInteractionId() {
  // Seeded once per thread, so calls on different threads share no state and need no lock.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  const std::uint64_t high = engine(), low = engine();
  // Version 4, variant 1.
  const std::uint64_t h = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b: ffff turns into
  // bfff.
  const std::uint64_t l = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  // 32 hex digits, 4 hyphens and the closing zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(h >> 32), static_cast<unsigned long long>((h >> 16) & 0xFFFF),
                static_cast<unsigned long long>(h & 0xFFFF), static_cast<unsigned long long>(l >> 48),
                static_cast<unsigned long long>(l & 0xFFFFFFFFFFFFull));
  return text;
}

MatchmakingViewController::MatchmakingViewController(const MatchmakingView* viewTemplate, ISceneWireframe* wireframe,
                                                     ViewControllerFactory* viewControllerFactory,
                                                     MetagameCacheCollection cacheCollection,
                                                     MetagameRequestorCollection requestorCollection,
                                                     MatchData* matchData)
    : ViewControllerImplementation(viewTemplate),
      wireframe_(wireframe),
      viewControllerFactory_(viewControllerFactory),
      cacheCollection_(std::move(cacheCollection)),
      requestorCollection_(std::move(requestorCollection)),
      matchData_(matchData) {
  // Runs last, when the requestors are in place. No shared pointer owns the controller yet, so
  // weak_from_this would be empty here; the search therefore keeps a plain pointer, which the
  // destructor clears.
  StartFindMatch();
}

MatchmakingViewController::~MatchmakingViewController() {
  if (search_) {
    // CleanUp needs the controller to leave OnCanceled, so the pointer is cleared only afterwards.
    search_->CleanUp();
    search_->controller = nullptr;
  }
}

void MatchmakingViewController::StartFindMatch() {
  MatchmakingView* view = TView();
  if (view) {
    view->ResetTimer();
    view->SetWaiting();
    view->Show();
  }
  // The view is set to waiting first, because a search can fail within this call and its error
  // panel must be the last change.
  FindMatch();
}

void MatchmakingViewController::Present() {
  MatchmakingView* view = TView();
  // The view's events hold only a weak pointer, so they do not keep the controller alive. The lock
  // inside the handler does, for as long as the handler runs.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto on = [weak](void (MatchmakingViewController::*handler)()) {
    return [weak, handler] {
      if (auto self = std::static_pointer_cast<MatchmakingViewController>(weak.lock())) (self.get()->*handler)();
    };
  };
  cancelToken_ = view->OnCancel.Add(on(&MatchmakingViewController::HandleCancel));
  homeToken_ = view->OnHome.Add(on(&MatchmakingViewController::HandleHome));
  tryAgainToken_ = view->OnTryAgain.Add(on(&MatchmakingViewController::HandleTryAgain));
  // Made once per presentation and not per search, so retries report to analytics under the same
  // id.
  analyticsInteractionId_ = NewInteractionId();
}

void MatchmakingViewController::Dismiss() {
  // Taken away while still waiting (not by its own buttons): the search ends
  // here, so no push reaches a dismissed screen, and the backend stops
  // seeking a seat for a player who is gone.
  if (search_ && !search_->ended) {
    // Unsubscribed and marked ended before the cancel goes out, so nothing raised during that
    // call, nor a later failure of the find request, can count as an outcome.
    search_->CleanUp();
    search_->ended = true;
    if (requestorCollection_.Matchmaking) requestorCollection_.Matchmaking->CancelMatch({}, {});
  }
  if (MatchmakingView* view = TView()) {
    view->OnCancel.Remove(cancelToken_);
    view->OnHome.Remove(homeToken_);
    view->OnTryAgain.Remove(tryAgainToken_);
  }
}

void MatchmakingViewController::FindMatch() {
  if (search_) {
    // A search that ended is only dropped; one still running stays the one.
    if (!search_->ended) return;
    // Dropping the old search expires the weak pointers in its callbacks, so a late failure of the
    // old request cannot end the new search.
    search_.reset();
  }
  auto requestor = requestorCollection_.Matchmaking;
  if (!requestor) {
    Logger::Error("[MatchmakingViewController] No matchmaking requestor");
    if (MatchmakingView* view = TView()) view->SetError();
    return;
  }
  auto search = std::make_shared<Search>();
  search->requestor = requestor;
  search->controller = this;
  search_ = search;
  // The requestor stores these callbacks and the search owns the requestor; a strong pointer here
  // would close a cycle and leak both.
  std::weak_ptr<Search> weak = search;
  // The single gate for all outcomes: whichever comes first passes, and the rest find the search
  // ended, detached or gone.
  auto finish = [weak](Outcome outcome, const protos::MatchFoundPush* push, const std::string& code) {
    auto s = weak.lock();
    if (!s || !s->controller || s->ended) return;
    s->controller->Finish(*s, outcome, push, code);
  };
  search->foundToken = requestor->OnMatchFindSuccess.Add([finish](const protos::MatchFoundPush& push) {
    // A match with no server to reach is of no use: the error panel offers
    // another search instead of a match scene that cannot connect.
    if (push.matchid().empty() || push.host().empty() || push.port() < 1 || push.port() > 65535) {
      Logger::Error("[MatchmakingViewController] The match-found push names no usable match: id \"{0}\", server \"{1}\":{2}",
                    push.matchid(), push.host(), push.port());
      finish(Outcome::Failed, nullptr, {});
      return;
    }
    finish(Outcome::Found, &push, {});
  });
  search->failToken =
      requestor->OnMatchFindFail.Add([finish](const std::string& code) { finish(Outcome::Failed, nullptr, code); });
  search->cancelToken = OnCanceled.Add([finish] { finish(Outcome::Cancelled, nullptr, {}); });
  // Sent after the subscriptions are in place, since the answer may come within the call. Success
  // gets no action because it only means the search was accepted; the match itself arrives as a
  // push.
  requestor->FindMatch({}, [finish](const std::string& code, const MetagameMetadata&) {
    finish(Outcome::Failed, nullptr, code);
  });
}

// The push is set only for Found and is used only during this call.
void MatchmakingViewController::Finish(Search& search, Outcome outcome, const protos::MatchFoundPush* push,
                                       const std::string& code) {
  // Marked first, so an outcome raised by the steps below is ignored by the gate.
  search.ended = true;
  IAnalytics* analytics = AnalyticsService::Instance();
  switch (outcome) {
    case Outcome::Found:
      if (analytics) {
        std::vector<std::string> players;
        for (const auto& player : push->matchinfo().players()) players.push_back(player.id());
        analytics->MatchFound(analyticsInteractionId_, players, push->host(), push->port());
      }
      break;
    case Outcome::Failed:
      if (analytics) analytics->MatchmakingError(analyticsInteractionId_, code);
      break;
    case Outcome::Cancelled:
      if (analytics) analytics->MatchmakingCancelled(analyticsInteractionId_);
      break;
  }
  search.CleanUp();
  Completed(outcome, push);
}

void MatchmakingViewController::Completed(Outcome outcome, const protos::MatchFoundPush* push) {
  MatchmakingView* view = TView();
  switch (outcome) {
    case Outcome::Found:
      if (matchData_) {
        // Only the fields the push carries are written; others, such as the team size, keep their
        // values.
        matchData_->matchType = MatchType::Online;
        matchData_->matchInfo = push->matchinfo();
        matchData_->matchId = push->matchid();
        matchData_->host = push->host();
        matchData_->port = push->port();
      } else {
        Logger::Error("[MatchmakingViewController] No match data to write the found match into");
      }
      LoadMatchScene();
      break;
    case Outcome::Cancelled:
      // No completion is given here; HandleCancel attaches the dismissal to its own Hide.
      if (view) view->Hide({});
      break;
    case Outcome::Failed:
      if (view) view->SetError();
      break;
  }
}

void MatchmakingViewController::LoadMatchScene() {
  // The hangar scenes, this screen among them, go away with the load: the
  // completion keeps only the wireframe and the factory.
  ISceneWireframe* wireframe = wireframe_;
  ViewControllerFactory* factory = viewControllerFactory_;
  SceneManager::LoadSceneAsync(kMatchScene, LoadSceneMode::Single, [wireframe, factory](AsyncOperation&) {
    if (!wireframe || !factory) {
      Logger::Error("[MatchmakingViewController] No wireframe or factory to present the match screen");
      return;
    }
    // The new scene becomes active and the old screens are destroyed before the match screen is
    // made, so it becomes the new root and is not stacked on the hangar's screens.
    wireframe->SetActiveScene(kMatchScene);
    wireframe->Destroy();
    if (auto match = std::dynamic_pointer_cast<ViewController>(factory->CreateGameplayViewController()))
      wireframe->PresentViewController(match);
  });
}

// Raising OnCanceled ends the search, so the Dismiss that follows the fade sends no second cancel
// to the backend.
void MatchmakingViewController::HandleCancel() {
  if (requestorCollection_.Matchmaking) requestorCollection_.Matchmaking->CancelMatch({}, {});
  OnCanceled.Raise();
  // The fade takes time, and the controller may be gone when it completes.
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (MatchmakingView* view = TView())
    view->Hide([weak] {
      if (auto self = std::static_pointer_cast<MatchmakingViewController>(weak.lock())) self->SelfDismiss();
    });
}

// Sends no cancel: home is on the error panel, which appears after a search has ended or when none
// could start.
void MatchmakingViewController::HandleHome() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (MatchmakingView* view = TView())
    view->Hide([weak] {
      if (auto self = std::static_pointer_cast<MatchmakingViewController>(weak.lock())) self->SelfDismiss();
    });
}

void MatchmakingViewController::HandleTryAgain() {
  // Show is not needed, as a failure leaves the view visible. The panel changes before FindMatch
  // so that an immediate failure can still put the error back.
  if (MatchmakingView* view = TView()) {
    view->ResetTimer();
    view->SetWaiting();
  }
  FindMatch();
}

}  // namespace cv
