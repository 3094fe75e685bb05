#pragma once
// The files of an episode folder that one stage hands the next, each named once here with the stage that
// writes it and those that read it, so the data flow of a build is read from this one file. Every program
// and the interface take the names from here; a test may still spell a name out where it checks the file on
// disk is named so.
#include <string>
#include <string_view>

namespace kv::episode_files {

// ---- the folders ----------------------------------------------------------------------------------------

// The episode's products, beside its narration file.
inline constexpr char OUTPUT_DIR[] = "output";
// The episode's footage: one folder a subject or a zone.
inline constexpr char CLIPS_DIR[] = "clips";
// The episode's plan: the reading, the montage spec and the paste's verdicts.
inline constexpr char PLAN_DIR[] = "plan";
// The episode's own state folder.
inline constexpr char STATE_DIR[] = ".korvane";
// In the state folder: the records of the processes a run started (common/owned.h), so the next run, the
// interface's stop and the toolkit programs' cleanup end what a dead run left.
//   written by: every run (kvbase ownership), the voice engine's start (voicetake)
//   read by:    the next run (kvbase ownership), the toolkit's cleanup, the interface's stop (ui jobs)
inline constexpr char OWNED_DIR[] = "owned";

// ---- in the episode folder ------------------------------------------------------------------------------

// The values the factory stamps into an episode (its paths, themes and limits).
//   written by: the factory (make_wrappers)
//   read by:    the steps (voice), stampvars for the toolkit (montager, stockreel)
inline constexpr char VARS[] = "episode_vars.json";

// ---- in plan/ --------------------------------------------------------------------------------------------

// What the plan was made from and for which episode.
//   written by: the write step
//   read by:    the build step, the factory (epbuild), the interface's plan summary
inline constexpr char MANIFEST[] = "manifest.json";
// The paste's verdict on the attached files.
//   written by: the interface's paste (plan_make)
//   read by:    the build step, the interface's plan summary
inline constexpr char ATTACH_REPORT[] = "attach_report.json";

// ---- in clips/ -------------------------------------------------------------------------------------------

// How far down the search ladder each subject had to go for its footage.
//   written by: the downloader (stockreel)
//   read by:    the clips step, the montager (classes), the interface's status board
inline constexpr char LADDER_REPORT[] = "_ladder_report.json";
// The no-duplicate registry: every clip in the pool, with its source and its subject.
//   written by: the downloader (stockreel)
//   read by:    the montager (its registry, the shot list), the grader (matchgrade), the QA gate, the clips
//               and render steps, the interface's status board
inline constexpr char REGISTRY[] = "_used_sources.json";
// The downloader's progress: where each subject's search stands and the shots a sentence has.
//   written by: the downloader (stockreel); the clips step deletes it before a new fetch
//   read by:    the clips step, the render step, the grader's seeing pass (matchgrade), the interface
//               (counts, footage, status board)
inline constexpr char PROGRESS[] = "_progress.json";
// Which footage rules the pool was fetched and kept under.
//   written by: the downloader (stockreel)
//   read by:    the clips step, the grader (matchgrade)
inline constexpr char RULES_APPLIED[] = "_rules_applied.json";
// The picture judge's sentence for each clip.
//   written by: the downloader (stockreel)
//   read by:    the grader (matchgrade), the montager (picks, the shot list)
inline constexpr char CAPTIONS[] = "_captions.json";

// ---- in output/ ------------------------------------------------------------------------------------------

// Every chunk's take checked against its own transcript.
//   written by: the voice takes (voicetake)
//   read by:    the verify step, the QA gate (releasecheck), the interface (counts, finished), kvbase finished
inline constexpr char VERIFY_REPORT[] = "verify_report.txt";
// The takes joined into the narration, and its subtitles. Submend and gapcloser delete both, and the master,
// when they repair takes, so the next run makes them again.
//   written by: the voice takes (voicetake)
//   read by:    the verify step, the master (loudtune), hushsubs, recheck, chaptermark,
//               the montager (when there is no master), the QA gate, the factory's visual map, the render
//               step, autoplan's running time, the interface (board, finished)
inline constexpr char FINAL_WAV[] = "episode_final.wav";
//   written by: the voice takes (voicetake)
//   read by:    the montager (cues), the verify step, kvbase finished, the interface's board
inline constexpr char FINAL_SRT[] = "episode_final.srt";
// The mastered narration.
//   written by: the master (loudtune)
//   read by:    the montager, chaptermark, hushsubs, the QA gate, the render and voice steps, autoplan's
//               running time, the interface (board, finished)
inline constexpr char MASTER_WAV[] = "episode_final_master.wav";
// The silences of the narration, as subtitles to open beside it and as a list, longest first.
//   written by: hushsubs
//   read by:    the user, sent there by the QA gate
inline constexpr char SILENCES_SRT[] = "episode_silences.srt";
inline constexpr char SILENCES_TXT[] = "episode_silences.txt";
// The film.
//   written by: the montager
//   read by:    the QA gate, the render step, kvbase finished, the interface (finished, plan summary, board)
inline constexpr char VIDEO[] = "episode_video.mkv";
// Every shot, what plays and what is said; its first line is the footage summary (kvbase footage_line).
//   written by: the montager, rewritten by the grader (matchgrade)
//   read by:    the render step, the QA gate, kvbase finished, the interface (counts, finished, board)
inline constexpr char FOOTAGE_REPORT[] = "footage_report.txt";
// The montage's shot list.
//   written by: the montager (shotlist)
//   read by:    the grader (matchgrade), the QA gate, the render step
inline constexpr char SHOT_LIST[] = "episode_shots.json";
// The QA gate's verdict on the film (kvbase film_mark).
//   written by: the QA gate (releasecheck)
//   read by:    the render step, the interface's board
inline constexpr char QA_VERDICT[] = "qa_verdict.txt";

// A file's path from the episode folder, for the words shown to a user ("output/episode_video.mkv").
inline std::string in_output(std::string_view name) { return std::string(OUTPUT_DIR) + "/" + std::string(name); }
inline std::string in_clips(std::string_view name) { return std::string(CLIPS_DIR) + "/" + std::string(name); }

}  // namespace kv::episode_files
