import pandas
import pytest

import tessel
from workload import EXAMPLES, generate, read_example


@pytest.fixture(scope="module")
def grouper(plugin_path, sample_dir):
    return tessel.Grouper(data=sample_dir, plugin=plugin_path)


def csv_path_tables(tessel_command, path, method, key, order, out):
    args = ["group", "--csv", "--method", method, "--spell-key", key, "--out", out,
            "--jobs", "1", "--quiet"]
    if order:
        args += ["--episode-order", order]
    done = tessel_command(*args, path)
    assert done.returncode == 0, done.stderr
    tables = {}
    for name in tessel.frame.TABLES:
        file = out / (name + ".csv")
        tables[name] = (pandas.read_csv(file, dtype=str, keep_default_na=False)
                        if file.exists() and file.stat().st_size else pandas.DataFrame())
    return tables


def assert_same_tables(result, expected):
    for name in tessel.frame.TABLES:
        got = getattr(result, name).reset_index(drop=True)
        want = expected[name]
        if want.empty and got.empty:
            continue
        pandas.testing.assert_frame_equal(got, want, check_dtype=False, obj=name)


@pytest.mark.parametrize("stem,method,key,order", EXAMPLES)
def test_a_frame_gives_the_tables_of_the_csv_path(grouper, tessel_command, source_dir, tmp_path,
                                                 stem, method, key, order):
    example = read_example(source_dir, stem)
    for label, frame in [("example", example), ("generated", generate(example, key, 300, 7))]:
        path = tmp_path / (label + ".csv")
        frame.to_csv(path, index=False)
        expected = csv_path_tables(tessel_command, path, method, key, order,
                                   tmp_path / (label + "-tables"))
        result = tessel.group_frame(frame, method, spell_key=key, episode_order=order,
                                    grouper=grouper, name=str(path))
        assert len(result.episodes) == len(frame)
        assert list(result.episodes.index) == list(frame.index)
        assert_same_tables(result, expected)


def test_errors_are_indexed_by_their_row(grouper, source_dir):
    frame = read_example(source_dir, "apc")
    frame.index = ["row%d" % k for k in range(len(frame))]
    result = tessel.group_frame(frame, "APC", spell_key="PROVSPNO", episode_order="EPIORDER",
                                grouper=grouper)
    assert len(result.errors)
    for label, error in result.errors.iterrows():
        assert frame.loc[label, "PROVSPNO"] == error["Spell"]


def test_numbers_and_gaps_in_a_frame_are_written_as_an_extract_holds_them(grouper, source_dir):
    text = read_example(source_dir, "renal")
    typed = text.copy()
    typed["Age"] = pandas.to_numeric(typed["Age"], errors="coerce")  # float where a gap is
    a = tessel.group_frame(text, "NRD", spell_key="Spell", grouper=grouper)
    b = tessel.group_frame(typed, "NRD", spell_key="Spell", grouper=grouper)
    assert_same_tables(a, {n: getattr(b, n).reset_index(drop=True) for n in tessel.frame.TABLES})


@pytest.mark.parametrize("change,words", [
    (lambda f: f.drop(columns=["PROVSPNO"]), ["PROVSPNO"]),
    (lambda f: f.assign(DIAGNOSIS_01=f["DIAG_01"]), ["Diagnosis"]),
])
def test_a_frame_that_cannot_be_mapped_is_refused_with_what_and_where(grouper, source_dir, change,
                                                                   words):
    frame = change(read_example(source_dir, "apc"))
    with pytest.raises(ValueError) as raised:
        tessel.group_frame(frame, "APC", spell_key="PROVSPNO", grouper=grouper)
    for word in words:
        assert word in str(raised.value)
