-- A register's ranges are replaced in two statements that stamp their rows
-- themselves.
--
-- The last call of an upload of 100,000 runs that replaced as many live
-- ranges took 6.1 s, most of the 8 s statement limit: the withdrawal of
-- the old ranges and the insert of the new ones went through the row
-- triggers keep_newer and stamp, a function call per row each. The upload
-- now writes them as reserve_uploaded writes its reservations: the table's
-- clock row is taken once, the rows get consecutive stamps above it (the
-- withdrawn ones first, then the new ones in the file's order), and the row
-- triggers of account_ranges skip rows while the transaction-local setting
-- stamp.bulk holds the transaction's id, which only this procedure sets.
-- Every other write of account_ranges runs them as before.

drop trigger keep_newer on public.account_ranges;
create trigger keep_newer before update on public.account_ranges for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text)
  execute function private.keep_newer_row();

drop trigger stamp on public.account_ranges;
create trigger stamp before insert or update on public.account_ranges for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text)
  execute function private.stamp_sync_row();

-- The branch's live ranges of the registers `own` withdrawn, and the ranges
-- of pg_temp.upload_ranges written (a stray only where no live range holds
-- it yet), all with stamps of their own above every committed one.
create function private.replace_ranges(branch text, ov integer, own text[], upload text, stamp text) returns void
language plpgsql volatile security definer set search_path = '' as $$
declare
  tx text := pg_current_xact_id()::text;
  kept text := current_setting('stamp.account_ranges', true);
  prev timestamptz;
  base timestamptz;
  withdrawn integer;
  written integer;
  last_stamp timestamptz;
begin
  -- The clock row as the row trigger takes it: locked to commit, so later
  -- writers of the table stamp above these rows.
  if kept is not null and split_part(kept, ' ', 1) = tx then
    prev := substr(kept, length(tx) + 2)::timestamptz;
  else
    update private.sync_clock c set last = c.last where c.table_name = 'account_ranges'
    returning c.last into prev;
  end if;
  base := greatest(clock_timestamp(), prev + interval '1 microsecond');

  perform set_config('stamp.bulk', tx, true);
  update public.account_ranges a
     set deleted = true, updated_at = stamp, base_at = null, server_at = base + (x.n - 1) * interval '1 microsecond'
    from (select r.id, row_number() over (order by r.id) as n
            from public.account_ranges r
           where r.branch_id = branch and r.overruns = ov and not r.deleted and r.prefix = any (own)) x
   where a.id = x.id;
  get diagnostics withdrawn = row_count;
  -- The strays already held are set apart first: looked up while the
  -- insert runs, every stray of a prefix would walk the index entries its
  -- own statement had just added for that prefix.
  delete from pg_temp.upload_ranges u
   where u.stray = 1 and private.range_holds(branch, ov, u.prefix, u.from_serial, u.to_serial);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at,
                                     updated_at, branch_id, deleted, server_at)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload, stamp, stamp, branch,
         false, base + (withdrawn + u.n - 1) * interval '1 microsecond'
  from (select v.*, row_number() over (order by v.prefix, v.from_serial) as n from pg_temp.upload_ranges v) u;
  get diagnostics written = row_count;
  perform set_config('stamp.bulk', '', true);

  if withdrawn + written > 0 then
    last_stamp := base + (withdrawn + written - 1) * interval '1 microsecond';
    perform set_config('stamp.account_ranges', tx || ' ' || last_stamp::text, true);
    update private.sync_clock c set last = last_stamp
     where c.table_name = 'account_ranges' and c.last < last_stamp;
  end if;
end $$;

revoke execute on function private.replace_ranges(text, integer, text[], text, text) from public;

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb,
                                                  p_starred jsonb, p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  began timestamptz := now();
  up private.uploads;
  own text[];
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  parts_starred bigint := 0;
  parts_reserved bigint := 0;
  answer jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' or jsonb_array_length(p_ranges) > 10000 then
    perform private.take_ranges(p_ranges); -- refuses with its text
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  -- The upload began with its first part, or with this call; answered
  -- once, it is answered the same again.
  if p_upload is not null then
    up := private.upload_began(p_upload, p_branch, 'register', ov);
    if up.summary is not null then
      return up.summary;
    end if;
    began := up.began_at;
  end if;
  starred := private.json_texts(p_starred);
  perform private.take_ranges(p_ranges);
  -- The ranges its parts brought join the call's own.
  if p_upload is not null then
    insert into pg_temp.upload_ranges
    select s.prefix, s.from_serial, s.to_serial, s.stray from private.register_part_ranges s
     where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch and s.overruns = ov;
    if (select count(*) from pg_temp.upload_ranges) > 100000 then
      perform private.refuse_too_many_ranges();
    end if;
  end if;
  -- A register's ranges do not overlap, and a register of the upload is
  -- either all runs or all strays.
  if exists (select 1 from (select prefix, stray, from_serial,
                                   lag(to_serial) over (partition by prefix order by from_serial, to_serial) as before,
                                   min(stray) over (partition by prefix) <> max(stray) over (partition by prefix) as mixed
                            from pg_temp.upload_ranges) x
             where x.mixed or (x.stray = 0 and x.before >= x.from_serial)) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  own := array(select distinct prefix from pg_temp.upload_ranges where stray = 0);
  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;

  if exists (select 1 from private.register_live l
             where l.branch_id = p_branch and l.overruns = ov and l.began_at > began and l.prefix = any (own)) then
    raise exception using errcode = 'PT409',
      message = 'بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع فبقيت مدياته — لم تتغيّر مديات الفرع بهذا الملف';
  end if;

  perform private.replace_ranges(p_branch, ov, own, upload::text, stamp);
  insert into private.register_live (branch_id, overruns, prefix, upload_id, began_at)
  select p_branch, ov, o, upload::text, began from unnest(own) o
  on conflict (branch_id, overruns, prefix) do update set upload_id = excluded.upload_id, began_at = excluded.began_at;

  reserved := private.reserve_uploaded(p_branch, ov, starred);

  -- The parts stay, so that one sent again is answered with its counts;
  -- their ranges are live now and leave the waiting room.
  if p_upload is not null then
    select coalesce(sum(p.starred), 0), coalesce(sum(p.reserved), 0) into parts_starred, parts_reserved
      from private.register_parts p
     where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov;
    delete from private.register_part_ranges s
     where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch and s.overruns = ov;
  end if;

  answer := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred) + parts_starred,
                                'reserved_new', reserved + parts_reserved, 'strays', strays);
  if p_upload is not null then
    update private.uploads u set summary = answer
     where u.upload_id = p_upload and u.created_by = auth.uid() and u.branch_id = p_branch and u.kind = 'register'
       and u.overruns = ov;
  end if;
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), answer, auth.uid());
  return answer;
end $$;
